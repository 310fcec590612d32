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
    // The button's caption: while today's house-ad rewards are used up it says so.
    eb::Ref<eb::Text> label;
    std::string cappedText = "COME BACK TOMORROW";

    void start() override;
    void update() override;
    void ShowAd();
    void HandleShowResult(eb::services::ShowResult result);
    static void reflect(eb::TypeBuilder<RewardedAdsButton>& t);

private:
    eb::Ref<eb::Button> adButton;
    std::string gameId; // the same setting the ad behaviour initializes with
    std::string caption_;
    bool houseShow_ = false; // the advertisement being shown is one of the game's own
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
