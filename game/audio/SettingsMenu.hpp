#pragma once
// The settings screen: music, effects and voice switched between their full
// level and silence through mixer parameters, and the vibration switch.
#include "platform/core/engine.hpp"
#include "platform/scene/components.hpp"

#include <array>

class SettingsMenu : public eb::Behaviour {
public:
    eb::AssetRef<eb::AudioMixer> audioMixer;
    eb::AssetRef<eb::AudioMixer> musicMixer, fxMixer, voiceMixer;
    float volume = 0, volumeMax = 0;
    float musicVolume = 0, fxVolume = 0, voiceVolume = 0;
    float volumeMin = -81;
    float musicMax = -15;
    float fxMax = -4;
    float voiceMax = -6;
    eb::Ref<eb::Toggle> musicToggle, fxToggle, voiceToggle, vibrationToggle;
    int isVibrateOn = 0;
    // The screen itself (a child kept hidden until asked for), so that the
    // stored levels reach the mixers in every scene that carries the menu.
    eb::Ref<eb::SceneObject> panel;
    // Heard when the player flips a toggle, not when the screen restores itself.
    eb::Ref<eb::AudioSource> clickSound;

    void awake() override;
    void start() override;

    void musicPressToggle();
    void fxPressToggle();
    void voicePressToggle();
    void vibrationPressToggle();
    void SetMusicVolume();
    void SetFXVolume();
    void SetVoiceVolume();
    void SetVolume() {}
    // Shows and hides the screen (the settings and back buttons).
    void Show();
    void Hide();
    static void reflect(eb::TypeBuilder<SettingsMenu>& t);

private:
    struct Channel {
        float SettingsMenu::*level;
        float max;
        const eb::Ref<eb::Toggle>* toggle;
        const eb::AssetRef<eb::AudioMixer>* mixer;
        const char* parameter;
        void (SettingsMenu::*store)();
        const char *onLine, *offLine; // log lines, when there are any
    };
    // One channel to its full level or to silence, by its toggle; stored at once.
    void switchChannel(const Channel& c);
    // Music, effects and voices, in the order the screen restores them.
    std::array<Channel, 3> channels();
    void clicked();
    bool restoring_ = false;
};

namespace settings {
// A float as a log line shows it: "-15", "-81", "-4.5".
std::string formatLevel(float dB);
} // namespace settings
