/*
 * Shows two kinds of ad: a plain one, limited by the game-over cap, and a rewarded one that lets
 * the player continue. The rewarded path starts a routine that waits until the placement is ready,
 * shows the ad and hands the outcome to RewardCallback. Only a finished ad continues the game. The
 * start and completion events build their parameters in the same place.
 */
#include "game/services/AdService.hpp"

#include "game/core/GameManager.hpp"
#include "game/services/InterstitialCap.hpp"
#include "platform/core/log.hpp"
#include "platform/services/analytics.hpp"

namespace GameServices {

using eb::services::ads;
using eb::services::ShowResult;

AdService::AdService() {
    // An object can be built with no engine running; the settings are then not read and the ids
    // stay as declared.
    if (!eb::Engine::exists()) return;
    auto& engine = eb::engine();
    androidGameID = engine.setting("androidGameID");
    iOSGameID = engine.setting("iOSGameID");
    callbackPlayerId = engine.setting("adCallbackPlayerId");
}

void AdService::Initialize() {
    ads(*this).initialize(androidGameID, testMode);
}

void AdService::DisplayNonRewardedAd() {
    // Every game over counts towards the cap, filled or not.
    const bool uncapped = interstitialCap::countGameOver();
    // When the cap holds the ad back, readiness is not asked, and the same warning covers both
    // cases.
    if (!uncapped || !ads(*this).isReady(placementID_NonRewarded)) {
        eb::log::warning("Placement <" + placementID_NonRewarded + "> not ready to display.");
        return;
    }
    if (auto content = ads(*this).placementContent(placementID_NonRewarded)) {
        ads(*this).show(*content);
        // Reported to the cap only once an ad was handed over for showing; the paths that end in a
        // warning never get here.
        interstitialCap::shown();
        return;
    }
    eb::log::warning("Placement Content returned null");
}

void AdService::DisplayRewardedAd() {
    // Returns without waiting for the ad; the routine carries on over later frames.
    startRoutine(WaitAndDisplayRewardedAd());
}

eb::Routine AdService::WaitAndDisplayRewardedAd() {
    // Tested now and then once per frame, with no time limit.
    while (!ads(*this).isReady(placementID_Rewarded))
        co_await eb::NextFrame{};
    showRewarded();
}

void AdService::showRewarded() {
    if (auto content = ads(*this).placementContent(placementID_Rewarded)) {
        // Set before show, so the content already carries the player id when the ad begins.
        ads(*this).setCallbackPlayerId(*content, callbackPlayerId);
        // The finish may come after this object has gone from its scene; the slot keeps it callable.
        eb::Keep<AdService> self(this);
        ads(*this).show(*content, [self](ShowResult result) { self->RewardCallback(result); });
    } else {
        eb::log::warning("Placement Content Returned Null");
    }
    // Only a default: a value already stored under this key is kept.
    if (!customEventParams.contains("Revive_Content")) customEventParams["Revive_Content"] = false;
    auto result = eb::services::analytics(*this).send("ad_start", adEventParams());
    eb::log::info(std::string("Rewarded Event Result ") + eb::services::toString(result));
}

void AdService::RewardCallback(ShowResult result) {
    switch (result) {
    case ShowResult::Failed:
        eb::log::info("Ad failed to display");
        break;
    case ShowResult::Skipped:
        eb::log::info("Ad Skipped, no rewards");
        break;
    case ShowResult::Finished: {
        auto* manager = eb::engine().findObjectOfType<GameManager>();
        // With no manager in the scene there is nothing to continue, and no completion event is
        // sent.
        if (!manager) return;
        // Continuing comes first, so the reward does not hang on the result of sending the event.
        manager->ContinueGame();
        auto sent = eb::services::analytics(*this).send("ad_complete", adEventParams());
        eb::log::info(std::string("Event Result ") + eb::services::toString(sent));
        eb::log::info("Rewards for everyone");
        break;
    }
    }
}

nlohmann::json AdService::adEventParams() const {
    nlohmann::json params = {{"rewarded", true}, {"placement_id", placementID_Rewarded}};
    // Custom entries are written last and win over the defaults: a custom "rewarded" of false
    // replaces the true above.
    for (auto& [key, value] : customEventParams.items())
        params[key] = value;
    return params;
}

void AdService::reflect(eb::TypeBuilder<AdService>& t) {
    t.op("DisplayNonRewardedAd", &AdService::DisplayNonRewardedAd)
        .op("DisplayRewardedAd", &AdService::DisplayRewardedAd)
        .routine("WaitAndDisplayRewardedAd", &AdService::WaitAndDisplayRewardedAd);
}

} // namespace GameServices
