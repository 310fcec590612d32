#include "game/services/PrivacyChoices.hpp"

#include "game/core/names.hpp"
#include "platform/core/log.hpp"

namespace GameServices {

using eb::services::AnalyticsConsent;

AnalyticsConsent storedAnalyticsConsent(const eb::Prefs& prefs) {
    if (!prefs.hasKey(keys::AnalyticsConsent)) return AnalyticsConsent::Unasked;
    // Anything but a clear yes counts as no.
    return prefs.getInt(keys::AnalyticsConsent, 0) == 1 ? AnalyticsConsent::Granted
                                                        : AnalyticsConsent::Refused;
}

namespace {
bool storedYes(std::string_view key) {
    return eb::prefs().getInt(key, 0) == 1;
}
void setToggle(const eb::Ref<eb::Toggle>& toggle, bool on) {
    if (toggle) toggle->setIsOn(on);
}
bool isOn(const eb::Ref<eb::Toggle>& toggle) {
    return toggle && toggle->isOn;
}
int storedChoices() {
    return (storedYes(keys::AnalyticsConsent) ? 1 : 0) | (storedYes(keys::AdsPersonalised) ? 2 : 0);
}
} // namespace

void PrivacyChoices::showStored() {
    restoring_ = true;
    shown_ = storedChoices();
    // Never asked shows as no: nothing is switched on for the player.
    setToggle(analyticsToggle, (shown_ & 1) && !eb::services::analytics(*this).optedOut());
    setToggle(adsToggle, (shown_ & 2) != 0);
    restoring_ = false;
}

// At creation, so the question covers the screen from the first frame it is
// drawn on and no press reaches what is behind it.
void PrivacyChoices::awake() {
    auto& prefs = eb::prefs();
    bool asked = prefs.hasKey(keys::AnalyticsConsent) && prefs.hasKey(keys::AdsPersonalised);
    if (panel) panel->setActive(!asked);
}

void PrivacyChoices::start() {
    showStored();
    // The installation's own opt-out is not the player's to undo.
    if (analyticsToggle && eb::services::analytics(*this).optedOut()) analyticsToggle->interactable = false;
}

// The settings screen follows an answer given in the same scene (the first start's question).
void PrivacyChoices::update() {
    if (!panel && storedChoices() != shown_) showStored();
}

void PrivacyChoices::store(bool analytics, bool ads) {
    if (eb::services::analytics(*this).optedOut()) analytics = false;
    auto& prefs = eb::prefs();
    prefs.setInt(keys::AnalyticsConsent, analytics ? 1 : 0);
    prefs.setInt(keys::AdsPersonalised, ads ? 1 : 0);
    eb::services::analytics(*this).setConsent(analytics ? AnalyticsConsent::Granted
                                                        : AnalyticsConsent::Refused);
    eb::log::info(std::string("Privacy: usage data ") + (analytics ? "shared" : "not shared") + ", ads " +
                  (ads ? "personalised" : "not personalised"));
}

void PrivacyChoices::analyticsPressToggle() {
    if (restoring_ || panel) return; // the question counts only when a button is pressed
    if (clickSound) clickSound->play();
    store(isOn(analyticsToggle), storedYes(keys::AdsPersonalised));
}

void PrivacyChoices::adsPressToggle() {
    if (restoring_ || panel) return;
    if (clickSound) clickSound->play();
    store(storedYes(keys::AnalyticsConsent), isOn(adsToggle));
}

void PrivacyChoices::AcceptAll() {
    setToggle(analyticsToggle, true);
    setToggle(adsToggle, true);
    Confirm();
}

void PrivacyChoices::Confirm() {
    if (clickSound) clickSound->play();
    store(isOn(analyticsToggle), isOn(adsToggle));
    if (panel) panel->setActive(false);
}

void PrivacyChoices::reflect(eb::TypeBuilder<PrivacyChoices>& t) {
    t.field("analyticsToggle", &PrivacyChoices::analyticsToggle)
        .field("adsToggle", &PrivacyChoices::adsToggle)
        .field("panel", &PrivacyChoices::panel)
        .field("clickSound", &PrivacyChoices::clickSound)
        .op("analyticsPressToggle", &PrivacyChoices::analyticsPressToggle)
        .op("adsPressToggle", &PrivacyChoices::adsPressToggle)
        .op("AcceptAll", &PrivacyChoices::AcceptAll)
        .op("Confirm", &PrivacyChoices::Confirm);
}

} // namespace GameServices
