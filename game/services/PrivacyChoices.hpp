#pragma once
// The player's two privacy choices: whether anonymous usage data is shared,
// and whether ads may be personalised. Stored under "AnalyticsConsent" and
// "AdsPersonalised" (1 yes, 0 no, absent: never asked); the ad requests read
// the second. The same behaviour drives the question on the first start (with
// `panel` set: nothing counts until a button says so) and the two switches of
// the settings screen (each flip counts at once).
#include "platform/core/engine.hpp"
#include "platform/scene/components.hpp"
#include "platform/services/analytics.hpp"

namespace GameServices {

// The stored analytics answer, as the analytics queue takes it.
eb::services::AnalyticsConsent storedAnalyticsConsent(const eb::Prefs& prefs);

class PrivacyChoices : public eb::Behaviour {
public:
    eb::Ref<eb::Toggle> analyticsToggle, adsToggle;
    // The first start's question: shown until both choices are stored.
    eb::Ref<eb::SceneObject> panel;
    eb::Ref<eb::AudioSource> clickSound;

    void awake() override;
    void start() override;
    void update() override;
    void analyticsPressToggle();
    void adsPressToggle();
    // The question's two buttons: yes to both, or the choices as the switches show them.
    void AcceptAll();
    void Confirm();
    static void reflect(eb::TypeBuilder<PrivacyChoices>& t);

private:
    void store(bool analytics, bool ads);
    void showStored(); // the switches as the stored choices are
    bool restoring_ = false;
    int shown_ = -1; // the stored choices the switches show (bit 0 analytics, bit 1 ads)
};

} // namespace GameServices
