/*
 * Runs a rewarded-ad button from press to claim. start() binds the click to ShowAd, update() keeps
 * the button pressable only while its placement is ready and not capped, and ShowAd passes
 * HandleShowResult as the callback of the show. A finished ad opens the claim panel that the
 * engine finds; the gems come separately, from adCoins::AddCoins. houseShow_ carries from ShowAd
 * to the result whether the show counts against the daily limit.
 */
#include "game/services/RewardedAdsButton.hpp"

#include "game/core/StarPickup.hpp"
#include "game/core/names.hpp"
#include "game/services/HouseRewardCap.hpp"
#include "game/shop/shop_support.hpp"
#include "platform/core/log.hpp"

namespace GameServices {

using eb::services::ads;
using eb::services::ShowResult;

RewardedAdsButton::RewardedAdsButton() {
    // Settings are reached through the engine, so an instance constructed without one keeps an
    // empty gameId.
    if (eb::Engine::exists()) gameId = eb::engine().setting("androidGameID");
}

void RewardedAdsButton::start() {
    adButton = get<eb::Button>();
    if (adButton) {
        eb::Binding showAd;
        showAd.target = object();
        showAd.component = typeInfo() ? typeInfo()->name : "RewardedAdsButton";
        showAd.op = "ShowAd";
        adButton->onClick.push_back(std::move(showAd));
    }
    if (ads(*this).isSupported()) ads(*this).initialize(gameId, false);
    // Kept because update() rewrites the label each time it runs; once the cap lifts, this text
    // comes back.
    if (label) caption_ = label->text;
}

void RewardedAdsButton::update() {
    // The daily limit applies only while the placement is house filled; an ad from a network stays
    // available after the limit is reached.
    const bool capped = ads(*this).houseFilled(placementId) && houseRewards::capped();
    if (adButton) adButton->interactable = !capped && ads(*this).isReady(placementId);
    if (label) label->text = capped ? cappedText : caption_;
}

void RewardedAdsButton::ShowAd() {
    houseShow_ = ads(*this).houseFilled(placementId);
    // ShowAd is also registered as an operation, so the limit is tested here too and not left to
    // the button state set by update().
    if (houseShow_ && houseRewards::capped()) return;
    auto content = ads(*this).placementContent(placementId);
    if (!content) return;
    // The callback owns a Keep because the result arrives through a later call, when the button's
    // scene may already be gone.
    eb::Keep<RewardedAdsButton> self(this);
    ads(*this).show(*content, [self](ShowResult result) { self->HandleShowResult(result); });
}

void RewardedAdsButton::HandleShowResult(ShowResult result) {
    switch (result) {
    case ShowResult::Finished:
        // Only a finished house ad uses up one of the day's rewards; a skipped or failed one
        // leaves the count alone.
        if (houseShow_) houseRewards::take();
        if (auto* panel = eb::engine().findObjectOfType<ShowClaimPanel>()) panel->LoadClaim();
        break;
    case ShowResult::Skipped:
        eb::log::warning("The player skipped the video - DO NOT REWARD!");
        break;
    case ShowResult::Failed:
        eb::log::error("Video failed to show");
        break;
    }
}

void RewardedAdsButton::reflect(eb::TypeBuilder<RewardedAdsButton>& t) {
    t.field("placementId", &RewardedAdsButton::placementId)
        .field("label", &RewardedAdsButton::label)
        .field("cappedText", &RewardedAdsButton::cappedText)
        .op("ShowAd", &RewardedAdsButton::ShowAd);
}

void ShowClaimPanel::LoadClaim() {
    ClaimPanel();
}

void ShowClaimPanel::ClaimPanel() {
    if (rewardPanel) rewardPanel->setActive(true);
}

void ShowClaimPanel::HideClaim() {
    if (rewardPanel) rewardPanel->setActive(false);
}

void ShowClaimPanel::reflect(eb::TypeBuilder<ShowClaimPanel>& t) {
    t.field("rewardPanel", &ShowClaimPanel::rewardPanel)
        .op("LoadClaim", &ShowClaimPanel::LoadClaim)
        .op("ClaimPanel", &ShowClaimPanel::ClaimPanel)
        .op("HideClaim", &ShowClaimPanel::HideClaim);
}

void adCoins::AddCoins() {
    StarPickup::gem = shop::gemBalance() + GemValue;
    // The menus have no score keeper to store the counter: unstored, the claim
    // would be lost at the next level, whose keeper reads the stored balance.
    if (!StarPickup::instance) eb::prefs().setInt(keys::GemScore, StarPickup::gem);
}

void adCoins::reflect(eb::TypeBuilder<adCoins>& t) {
    t.field("GemValue", &adCoins::GemValue).op("AddCoins", &adCoins::AddCoins);
}

} // namespace GameServices
