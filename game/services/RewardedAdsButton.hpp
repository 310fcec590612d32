#pragma once
// Menu rewards: a button that offers a rewarded advertisement while one is
// ready, the claim panel a finished one opens, and the gems a claim adds.
#include "platform/core/engine.hpp"
#include "platform/scene/components.hpp"
#include "platform/services/ads.hpp"

#include <string>

namespace GameServices {

class RewardedAdsButton : public eb::Behaviour {
public:
    RewardedAdsButton();
    std::string placementId = "buttonRewarded";

    void start() override;
    void update() override;
    void ShowAd();
    void HandleShowResult(eb::services::ShowResult result);
    static void reflect(eb::TypeBuilder<RewardedAdsButton>& t);

private:
    eb::Ref<eb::Button> adButton;
    std::string gameId; // the same setting the ad behaviour initializes with
};

class ShowClaimPanel : public eb::Behaviour {
public:
    eb::Ref<eb::SceneObject> rewardPanel; // hidden by content until a reward is earned
    void LoadClaim();
    void ClaimPanel();
    // Hides the panel again once claimed (content binds it after AddCoins).
    void HideClaim();
    static void reflect(eb::TypeBuilder<ShowClaimPanel>& t);
};

class adCoins : public eb::Behaviour {
public:
    int GemValue = 100;
    void AddCoins();
    static void reflect(eb::TypeBuilder<adCoins>& t);
};

} // namespace GameServices
