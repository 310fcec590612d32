/*
 * Registers the component types of the services under their string names, declares the stored type
 * of the two privacy keys and adds the ads system to the engine.
 */
#include "game/register.hpp"

#include "game/core/names.hpp"
#include "game/services/AdService.hpp"
#include "game/services/AnalyticService.hpp"
#include "game/services/PrivacyChoices.hpp"
#include "game/services/RewardedAdsButton.hpp"
#include "game/services/ServiceManager.hpp"
#include "game/services/SocialLinks.hpp"
#include "platform/core/engine.hpp"
#include "platform/services/ads.hpp"

// Component types of this subsystem, the frame step that delivers the ad
// service's results (class-wide fields are declared in reflect()).
void registerServicesTypes(eb::Engine& engine) {
    using namespace GameServices;
    auto& r = engine.types();
    r.add<ServiceManager>("ServiceManager");
    r.add<AdService>("AdService");
    r.add<AnalyticService>("AnalyticService");
    // RewardedAdsButton::start() falls back to this same string when it binds its click, so the
    // two have to change together.
    r.add<RewardedAdsButton>("RewardedAdsButton");
    r.add<ShowClaimPanel>("ShowClaimPanel");
    r.add<adCoins>("adCoins");
    r.add<SocialLinks>("SocialLinks");
    r.add<WebUrl>("WebUrl");
    r.add<PrivacyChoices>("PrivacyChoices");
    // PrivacyChoices stores both answers as 0 or 1 with setInt and reads them with getInt, hence
    // Int for both.
    for (auto key : {keys::AnalyticsConsent, keys::AdsPersonalised})
        engine.prefs().expectType(key, eb::Prefs::Type::Int);
    eb::services::addAdsSystem(engine);
}
