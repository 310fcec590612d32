#pragma once
// The real ad service: VAST responses fetched from an ad server on a worker,
// the creative loaded before a placement reports ready, shown over the
// suspended game, trackers fired from a second worker. With no server, no
// answer or no fill, the game's own house ads fill the placement.
#include "platform/services/ads.hpp"
#include "platform/services/vast.hpp"
#include "platform/ui/ad_overlay.hpp"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

namespace eb {
class Prefs;
}

namespace eb::services {

struct HouseAd {
    std::string picture; // below the content folder
    float duration = 5;
    float skipAfter = -1; // below 0: watched to the end
};

// The player's answer on personalised advertising, as the ad requests and
// trackers carry it. Until the player answers: not personalised, tracking limited.
struct AdConsent {
    bool personalised = false;
    std::string gdprConsent; // a consent string, when one was given
};
// Stored key of the player's choice: 1 personalised, 0 or missing not.
inline constexpr const char* kAdsPersonalisedKey = "AdsPersonalised";
AdConsent adConsentFromPrefs(const Prefs& prefs);

struct VastAdsConfig {
    // "https://ads.example/vast?p={placement}&g={gameId}&u={playerId}&t={testMode}"; empty: house ads only.
    // {gdprConsent} and {limitAdTracking} carry the consent, as do the VAST macros [GDPRCONSENT] and
    // [LIMITADTRACKING].
    std::string serverTemplate;
    std::function<AdConsent()> consent; // asked at each request and tracker; none: not personalised
    std::filesystem::path contentDir;
    std::vector<HouseAd> houseAds;
    float houseLoadDelay = 1.0f; // seconds before a house ad reports ready
    std::vector<std::string> placements{"video", "rewardedVideo", "buttonRewarded"};
    int screenWidth = 1280, screenHeight = 720; // for choosing among media files
    std::chrono::milliseconds connectTimeout{2000}, requestTimeout{5000}, mediaTimeout{15000};
    std::size_t maxResponseBytes = 1 << 20, maxMediaBytes = 16 << 20;
    int maxWrapperDepth = 5;
    int maxPodAds = 5;   // ads of a pod played in one show
    int maxAdsTried = 8; // ads (wrappers included) one fetch tries before it gives up
    // Every ad may be closed after this long; shorter media is no plausible ad.
    double maxAdSeconds = 60, minAdSeconds = 1;
    int trackerTries = 3;
    std::chrono::milliseconds trackerRetryDelay{500};
};

// Reads the house ads and the loading delay from content/ads/house.json.
bool loadHouseAds(const std::filesystem::path& contentDir, VastAdsConfig& config, std::string& error);

class VastAds : public AdService {
public:
    explicit VastAds(VastAdsConfig config);
    ~VastAds() override;

    void initialize(const std::string& gameId, bool testMode) override;
    bool isSupported() const override { return true; }
    bool isReady(const std::string& placement) override;
    std::optional<PlacementContent> placementContent(const std::string& placement) override;
    void setCallbackPlayerId(PlacementContent& content, const std::string& playerId) override;
    void show(const PlacementContent& content, ShowFinish finish = {}) override;

    void tick(float realSeconds) override;
    bool presenting() const override { return showing_ != nullptr; }
    void presentFrame(float realSeconds, const OverlayInput& input) override;
    void drawOverlay(DrawList& list, int width, int height) const override;
    void setHeld(bool held) override;
    void shutdown() override;

    // Whether the placement's loaded advertisement is one of the game's own.
    bool houseFilled(const std::string& placement) const;

    // A loaded advertisement, ready to show.
    struct Creative;

private:
    struct Slot {
        bool loading = false;
        std::shared_ptr<Creative> ad;
        double readyAt = 0;
    };
    struct Showing;
    class Worker {
    public:
        Worker();
        ~Worker();
        void post(std::function<void()> job);
        void stop();
        const std::atomic<bool>& cancelled() const { return cancel_; }

    private:
        std::mutex mutex_;
        std::condition_variable wake_;
        std::deque<std::function<void()>> jobs_;
        std::atomic<bool> cancel_{false};
        bool stopping_ = false;
        std::unique_ptr<WorkerThread> thread_;
    };

    struct Fetch;
    void load(const std::string& placement);
    vast::MacroValues macros(int errorCode = 0) const;
    std::string requestUrl(const std::string& placement) const;
    // Worker side: the whole fetch of one placement; a pod comes as its first ad and the rest.
    std::shared_ptr<Creative> fetch(Fetch& f, const std::string& url) const;
    std::vector<std::shared_ptr<Creative>> resolve(Fetch& f, const std::string& url, int depth,
                                                   const vast::Trackers& above, std::size_t wanted) const;
    std::shared_ptr<Creative> inlineAd(Fetch& f, const vast::Ad& ad, vast::Trackers trackers) const;
    std::shared_ptr<Creative> houseAd(std::string& problem) const;
    void fire(const std::vector<std::string>& urls, int errorCode = 0);
    void begin(std::shared_ptr<Creative> ad);
    void endAd(ShowResult result);
    void close(ShowResult result);
    void holdChanged();
    void post(std::function<void()> onMain);
    void logOnce(const std::string& problem);

    VastAdsConfig config_;
    bool initialized_ = false;
    std::string gameId_;
    bool testMode_ = false;
    std::string playerId_;
    double clock_ = 0;
    bool held_ = false;
    std::map<std::string, Slot> slots_;
    std::unique_ptr<Showing> showing_;
    struct Pending {
        ShowFinish finish;
        ShowResult result;
    };
    std::vector<Pending> pending_;
    std::set<std::string> logged_;
    std::uint64_t nextAd_ = 1;
    mutable std::atomic<unsigned> houseTurn_{0};

    std::mutex doneMutex_;
    std::vector<std::function<void()>> done_;                 // worker results, run on the main thread
    std::map<std::string, std::unique_ptr<Worker>> fetchers_; // one a placement: fetched side by side
    Worker trackers_;
};

} // namespace eb::services
