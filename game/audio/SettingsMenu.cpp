/*
 * Keeps three sound channels and a vibration flag in step between the stored preferences, the
 * toggles and the mixer parameters. awake() reads the stored values into fields; start() then sets
 * toggles and mixers from those fields, so it needs awake() to have run. Later presses go through
 * switchChannel(), which reads the toggle and writes the level to the field, the mixer and the
 * preferences. start() reuses the same press code, with restoring_ set so that it stays silent.
 */
#include "game/audio/SettingsMenu.hpp"

#include "game/core/names.hpp"
#include "platform/core/log.hpp"

#include <array>
#include <charconv>
#include <string>

namespace settings {
// to_chars writes the shortest text that reads back as the same float, whatever the locale, so
// -6.0f becomes "-6" without trailing zeros.
std::string formatLevel(float dB) {
    std::array<char, 32> buf{};
    auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), dB);
    return ec == std::errc() ? std::string(buf.data(), end) : std::string("?");
}
} // namespace settings

namespace {
void setParameter(const eb::AssetRef<eb::AudioMixer>& mixer, const char* name, float dB) {
    if (mixer) mixer->setFloat(name, dB);
}
bool isOn(const eb::Ref<eb::Toggle>& toggle) {
    return toggle && toggle->isOn;
}
void setToggle(const eb::Ref<eb::Toggle>& toggle, bool on) {
    if (toggle) toggle->setIsOn(on);
}
} // namespace

void SettingsMenu::awake() {
    auto& prefs = eb::prefs();
    // With nothing stored, a channel falls back to its maximum, which start() then restores as
    // switched on.
    musicVolume = prefs.getFloat(keys::MusicVolume, musicMax);
    fxVolume = prefs.getFloat(keys::FXVolume, fxMax);
    voiceVolume = prefs.getFloat(keys::VoiceVolume, voiceMax);
    eb::log::info(settings::formatLevel(musicVolume));
    // The flag is inverted: 0 means vibration is on and 1 means it is off, so the default 0 is on.
    isVibrateOn = prefs.getInt(keys::IsVibrationOn, 0);
}

void SettingsMenu::clicked() {
    if (!restoring_ && clickSound) clickSound->play();
}

void SettingsMenu::start() {
    restoring_ = true;
    // Any other stored number leaves both the toggle and the flag as they are.
    if (isVibrateOn == 1 || isVibrateOn == 0) {
        setToggle(vibrationToggle, isVibrateOn == 0);
        vibrationPressToggle();
    }
    // A stored level that matches neither end of its channel (the content's
    // maximum changed since) leaves the channel as it is.
    for (const Channel& c : channels()) {
        float level = this->*c.level;
        // Exact float comparison works here because switchChannel() assigns either c.max or
        // volumeMin. With the header's defaults, a stored music level of -15 is on, -81 is off,
        // and -20 is skipped.
        bool on = level == c.max;
        if (!on && level != volumeMin) continue;
        // Has to come before switchChannel(), which takes the channel's new state from the toggle.
        setToggle(*c.toggle, on);
        setParameter(*c.mixer, c.parameter, on ? c.max : volumeMin);
        switchChannel(c);
    }
    restoring_ = false;
}

// The toggle's state is the wanted state and is not inverted here, so it must already hold its new
// value when this runs.
void SettingsMenu::switchChannel(const Channel& c) {
    clicked();
    bool on = isOn(*c.toggle);
    // A null line means that direction is not logged: music going off and voice coming on say
    // nothing.
    if (const char* line = on ? c.onLine : c.offLine) eb::log::info(line);
    float level = on ? c.max : volumeMin;
    // The field is set before the store call below, because the store methods save the field and
    // take no argument.
    this->*c.level = level;
    setParameter(*c.mixer, c.parameter, level);
    (this->*c.store)();
}

// Built anew on each call: the maxima are copied in, while toggles and mixers are pointers into
// this object. The press methods pick rows by index (0 music, 1 fx, 2 voice), so the order must
// not change without them.
std::array<SettingsMenu::Channel, 3> SettingsMenu::channels() {
    return {{{&SettingsMenu::musicVolume, musicMax, &musicToggle, &musicMixer, "music",
              &SettingsMenu::SetMusicVolume, "Music is On", nullptr},
             {&SettingsMenu::fxVolume, fxMax, &fxToggle, &fxMixer, "fx", &SettingsMenu::SetFXVolume,
              "Fx is On", "Fx is Off"},
             {&SettingsMenu::voiceVolume, voiceMax, &voiceToggle, &voiceMixer, "voice",
              &SettingsMenu::SetVoiceVolume, nullptr, "Voice is Off"}}};
}

void SettingsMenu::musicPressToggle() {
    switchChannel(channels()[0]);
}
void SettingsMenu::fxPressToggle() {
    switchChannel(channels()[1]);
}
void SettingsMenu::voicePressToggle() {
    switchChannel(channels()[2]);
}

// Turns the toggle back into the inverted flag: a toggle that is on stores 0, one that is off
// stores 1.
void SettingsMenu::vibrationPressToggle() {
    clicked();
    bool on = isOn(vibrationToggle);
    isVibrateOn = on ? 0 : 1;
    eb::prefs().setInt(keys::IsVibrationOn, isVibrateOn);
    eb::log::info(on ? "Vibrate On" : "Vibrate Off");
}

void SettingsMenu::SetMusicVolume() {
    eb::prefs().setFloat(keys::MusicVolume, musicVolume);
}
void SettingsMenu::SetFXVolume() {
    eb::prefs().setFloat(keys::FXVolume, fxVolume);
}
void SettingsMenu::SetVoiceVolume() {
    eb::prefs().setFloat(keys::VoiceVolume, voiceVolume);
}

void SettingsMenu::Show() {
    if (panel) panel->setActive(true);
}
void SettingsMenu::Hide() {
    if (panel) panel->setActive(false);
}

// The current levels and isVibrateOn are not registered, since awake() fills them from the
// preferences.
void SettingsMenu::reflect(eb::TypeBuilder<SettingsMenu>& t) {
    t.field("audioMixer", &SettingsMenu::audioMixer)
        .field("musicMixer", &SettingsMenu::musicMixer)
        .field("fxMixer", &SettingsMenu::fxMixer)
        .field("voiceMixer", &SettingsMenu::voiceMixer)
        .field("volume", &SettingsMenu::volume)
        .field("volumeMax", &SettingsMenu::volumeMax)
        .field("volumeMin", &SettingsMenu::volumeMin)
        .field("musicMax", &SettingsMenu::musicMax)
        .field("fxMax", &SettingsMenu::fxMax)
        .field("voiceMax", &SettingsMenu::voiceMax)
        .field("musicToggle", &SettingsMenu::musicToggle)
        .field("fxToggle", &SettingsMenu::fxToggle)
        .field("voiceToggle", &SettingsMenu::voiceToggle)
        .field("vibrationToggle", &SettingsMenu::vibrationToggle)
        .field("panel", &SettingsMenu::panel)
        .field("clickSound", &SettingsMenu::clickSound)
        .op("musicPressToggle", &SettingsMenu::musicPressToggle)
        .op("fxPressToggle", &SettingsMenu::fxPressToggle)
        .op("voicePressToggle", &SettingsMenu::voicePressToggle)
        .op("vibrationPressToggle", &SettingsMenu::vibrationPressToggle)
        .op("SetMusicVolume", &SettingsMenu::SetMusicVolume)
        .op("SetFXVolume", &SettingsMenu::SetFXVolume)
        .op("SetVoiceVolume", &SettingsMenu::SetVoiceVolume)
        .op("SetVolume", &SettingsMenu::SetVolume)
        .op("Show", &SettingsMenu::Show)
        .op("Hide", &SettingsMenu::Hide);
}
