#pragma once
// Advertisements leave the game through one service. The game sees the six
// operations below; the frame loop sees the rest (time passing, the overlay
// while an advertisement is on screen). Every result and every finish reaches
// the game on the main thread, from tick(), inside the frame loop.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace eb {
struct DrawList;
class Engine;
class Component;
} // namespace eb

namespace eb::services {

enum class ShowResult { Failed = 0, Skipped = 1, Finished = 2 };
const char* toString(ShowResult result);
using ShowFinish = std::function<void(ShowResult)>;

// A placement's showable advertisement, as placementContent() hands it out.
struct PlacementContent {
    std::string placement;
    std::uint64_t ad = 0; // which loaded advertisement
    std::string callbackPlayerId;
};

// Pointer and keys of one overlay frame, in the drawable's pixels.
struct OverlayInput {
    bool pressed = false;
    float x = 0, y = 0;
    bool back = false; // Escape or the platform's back action
    int width = 1280, height = 720;
};

class AdService {
public:
    virtual ~AdService() = default;

    // ---- What the game calls ----
    // A repeated initialize leaves the service working (and loading).
    virtual void initialize(const std::string& gameId, bool testMode) = 0;
    virtual bool isSupported() const = 0;
    virtual bool isReady(const std::string& placement) = 0;
    // The showable advertisement of the placement, or none.
    virtual std::optional<PlacementContent> placementContent(const std::string& placement) = 0;
    virtual void setCallbackPlayerId(PlacementContent& content, const std::string& playerId) = 0;
    // The finish, when given, is called once, when the advertisement closes.
    virtual void show(const PlacementContent& content, ShowFinish finish = {}) = 0;

    // ---- What the frame loop calls (main thread) ----
    // Once per frame before the game's steps: loads advance, finishes are delivered.
    virtual void tick(float realSeconds) = 0;
    // While true the game is suspended: no game frames, no game time, no input.
    virtual bool presenting() const { return false; }
    // One frame of the advertisement on screen, with the input that did not reach the game.
    virtual void presentFrame(float /*realSeconds*/, const OverlayInput& /*input*/) {}
    // Draws the advertisement into an empty list.
    virtual void drawOverlay(DrawList& /*list*/, int /*width*/, int /*height*/) const {}
    // Sound and screen are held (the window lost focus).
    virtual void setHeld(bool /*held*/) {}
    // Whether the placement's loaded advertisement is one of the game's own (no network filled it).
    virtual bool houseFilled(const std::string& /*placement*/) const { return false; }
    // Workers stop; nothing is delivered afterwards.
    virtual void shutdown() {}
};

// The ad service the engine's run lent it (eb::Lent<AdService>). Never
// missing: without one, a service that is never ready and shows nothing.
AdService& ads(Engine& engine);
// The one of the engine the component runs in.
AdService& ads(const Component& component);

// One recorded call of the scripted service.
struct AdCall {
    std::string op; // initialize, isSupported, isReady, placementContent, setCallbackPlayerId, show, finish
    std::string placement;
    std::string text;  // game id, player id, or the result of a finish
    bool flag = false; // test mode; the answer of isReady
};

// Headless: every placement is ready `readyAfter` seconds after initialize
// (and again that long after each show of it); every show closes on the next
// tick with the scripted result. "never" fills nothing.
class ScriptedAds : public AdService {
public:
    enum class Mode { Finished, Skipped, Failed, Never };
    explicit ScriptedAds(Mode mode = Mode::Never, float readyAfter = 0.5f)
        : mode_(mode), readyAfter_(readyAfter) {}
    static bool parseMode(const std::string& text, Mode& out);

    void initialize(const std::string& gameId, bool testMode) override;
    bool isSupported() const override { return true; }
    bool isReady(const std::string& placement) override;
    std::optional<PlacementContent> placementContent(const std::string& placement) override;
    void setCallbackPlayerId(PlacementContent& content, const std::string& playerId) override;
    void show(const PlacementContent& content, ShowFinish finish = {}) override;
    void tick(float realSeconds) override;

    void setMode(Mode mode) { mode_ = mode; }
    // Scripted fills count as the game's own house ads while set.
    void setHouseFill(bool house) { house_ = house; }
    bool houseFilled(const std::string& /*placement*/) const override { return house_; }
    const std::vector<AdCall>& calls() const { return calls_; }
    int count(const std::string& op) const;
    void clearCalls() { calls_.clear(); }

private:
    bool readyNow(const std::string& placement) const;
    Mode mode_;
    float readyAfter_;
    bool house_ = false;
    bool initialized_ = false;
    double clock_ = 0, initializedAt_ = 0;
    struct Reload {
        std::string placement;
        double since;
    };
    std::vector<Reload> reloads_;
    struct Pending {
        ShowFinish finish;
        ShowResult result;
        std::string placement;
    };
    std::vector<Pending> pending_;
    std::uint64_t nextAd_ = 1;
    std::vector<AdCall> calls_;
};

// Delivers the ad service's results inside each frame (after input, before
// the game's first-frame steps).
void addAdsSystem(Engine& engine);

} // namespace eb::services
