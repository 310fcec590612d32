#pragma once
// The game's side of advertisements: a non-rewarded one at every game over,
// and the rewarded one that continues a lost level when watched to the end.
#include "game/services/IService.hpp"
#include "platform/core/engine.hpp"
#include "platform/services/ads.hpp"

#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

class GameManager;
namespace eb {
class Text;
}

namespace GameServices {
class AdService : public eb::Behaviour, public IService {
public:
    // The identifiers are settings; content cannot change these fields.
    AdService();

    void Initialize() override;
    void DisplayNonRewardedAd();
    void DisplayRewardedAd();
    eb::Routine WaitAndDisplayRewardedAd();
    void RewardCallback(eb::services::ShowResult result);

    static void reflect(eb::TypeBuilder<AdService>& t);

private:
    // Steps after the wait: show, then report the start without waiting for the close.
    void showRewarded();
    nlohmann::json adEventParams() const;
    // While the one rewarded request waits, the buttons that ask for it say so and take no taps.
    void showLoading(bool loading);

    bool rewardedPending = false;
    std::vector<std::pair<eb::Ref<eb::Text>, std::string>> loadingLabels; // with the text they had

    std::string androidGameID;
    std::string iOSGameID; // declared for the other store; nothing uses it
    std::string placementID_NonRewarded = "video";
    std::string placementID_Rewarded = "rewardedVideo";
    nlohmann::json customEventParams = nlohmann::json::object();
    bool testMode = false;
    std::string callbackPlayerId;
};
} // namespace GameServices
