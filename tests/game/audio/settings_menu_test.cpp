// The settings screen: restoring stored choices, the toggles, the mixer levels
// and the vibration key.
#include "game/audio/SettingsMenu.hpp"
#include "game/core/names.hpp"
#include "platform/scene/components.hpp"
#include "platform/scene/present_system.hpp"
#include "tests/support/harness.hpp"

#include <gtest/gtest.h>

#include <filesystem>

using eb::Json;
using ebtest::Harness;

namespace {

// The target path starts at the scene's root, so the menu has to sit there under the name Menu.
// With "Fx" and "fxPressToggle" this gives an object Fx whose change of value calls fxPressToggle
// on the menu.
Json toggle(const std::string& name, const std::string& op, bool on = true) {
    return {{"name", name},
            {"components",
             {{{"type", "Toggle"},
               {"isOn", on},
               {"onValueChanged", {{{"target", "/Menu"}, {"component", "SettingsMenu"}, {"op", op}}}}}}}};
}

// A menu with its four toggles bound as the settings panel binds them.
Json menuScene(Json fields = Json::object(), bool togglesOn = true) {
    // The caller's fields are already in place and are overwritten from here on. A test can
    // therefore add a setting such as fxMax, but cannot swap the mixers or the toggles.
    fields["type"] = "SettingsMenu";
    // One file serves all three mixers, so parameter() can read every level from a single asset.
    fields["musicMixer"] = "mixers/m.json";
    fields["fxMixer"] = "mixers/m.json";
    fields["voiceMixer"] = "mixers/m.json";
    fields["musicToggle"] = "/Music";
    fields["fxToggle"] = "/Fx";
    fields["voiceToggle"] = "/Voice";
    fields["vibrationToggle"] = "/Vibration";
    return {{"objects",
             {{{"name", "Menu"}, {"components", {fields}}},
              toggle("Music", "musicPressToggle", togglesOn),
              toggle("Fx", "fxPressToggle", togglesOn),
              toggle("Voice", "voicePressToggle", togglesOn),
              toggle("Vibration", "vibrationPressToggle", togglesOn)}}};
}

// Every parameter starts at 0 dB, a level no test expects the menu to set. Reading 0 back
// therefore means that the menu left the parameter alone.
void writeMixer(Harness& h) {
    h.writeFile("mixers/m.json", R"({"parameters": [
        {"name": "music", "group": "music", "dB": 0},
        {"name": "fx", "group": "fx", "dB": 0},
        {"name": "voice", "group": "voice", "dB": 0}]})");
}

float parameter(Harness& h, const std::string& name) {
    std::string err;
    auto mixer = h.engine().assets().get<eb::AudioMixer>("mixers/m.json", err);
    // With the mixer missing this value is returned, and it cannot pass for one of the expected
    // levels.
    float dB = 12345;
    EXPECT_TRUE(mixer && mixer->getFloat(name, dB)) << name;
    return dB;
}

bool isOn(Harness& h, const std::string& toggle) {
    return h.get<eb::Toggle>(toggle)->isOn;
}

} // namespace

TEST(SettingsMenuTest, FreshInstallationSwitchesEverythingOnAtItsFullLevel) {
    Harness h;
    writeMixer(h);
    // Nothing is stored and the toggles start off, so only the menu can have switched them on
    // below.
    ASSERT_TRUE(h.load(menuScene({}, false)));
    auto* menu = h.get<SettingsMenu>("Menu");
    // The volume is read before the first explicit frame, while the toggles and the mixer are
    // checked after it.
    EXPECT_EQ(menu->musicVolume, -15);
    EXPECT_TRUE(h.logged("-15"));
    h.frames(1);
    for (auto* t : {"Music", "Fx", "Voice", "Vibration"})
        EXPECT_TRUE(isOn(h, t)) << t;
    EXPECT_EQ(parameter(h, "music"), -15);
    EXPECT_EQ(parameter(h, "fx"), -4);
    EXPECT_EQ(parameter(h, "voice"), -6);
    auto& prefs = h.engine().prefs();
    // The fallback of 1 matches no expected level, so a key that was never written fails the
    // check.
    EXPECT_EQ(prefs.getFloat(keys::MusicVolume, 1), -15);
    EXPECT_EQ(prefs.getFloat(keys::FXVolume, 1), -4);
    EXPECT_EQ(prefs.getFloat(keys::VoiceVolume, 1), -6);
    ASSERT_TRUE(prefs.hasKey(keys::IsVibrationOn));
    // Vibration is stored the other way round from its name: 0 stands for on and 1 for off. The
    // fallback 7 is neither.
    EXPECT_EQ(prefs.getInt(keys::IsVibrationOn, 7), 0);
    EXPECT_TRUE(h.logged("Vibrate On") && h.logged("Music is On") && h.logged("Fx is On"));
    // The group levels follow the parameters: what the player hears.
    auto& audio = h.engine().system<eb::PresentSystem>()->audio();
    EXPECT_EQ(audio.groupLevelDb(eb::AudioGroup::Music), -15);
    EXPECT_EQ(audio.groupLevelDb(eb::AudioGroup::Fx), -4);
}

TEST(SettingsMenuTest, ChoicesAreStoredAtOnceAndShownByTheNextScreen) {
    Harness h;
    writeMixer(h);
    ASSERT_TRUE(h.load(menuScene()));
    h.frames(1);
    // The toggles start on, so one click turns each of these off. Fx is not clicked and has to
    // keep its -4 below.
    h.get<eb::Toggle>("Music")->click();
    h.get<eb::Toggle>("Voice")->click();
    h.get<eb::Toggle>("Vibration")->click();
    auto& prefs = h.engine().prefs();
    // No frame runs between the clicks and these reads, so storing must happen inside the click
    // itself.
    EXPECT_EQ(prefs.getFloat(keys::MusicVolume, 0), -81);
    EXPECT_EQ(prefs.getFloat(keys::VoiceVolume, 0), -81);
    EXPECT_EQ(prefs.getFloat(keys::FXVolume, 0), -4);
    EXPECT_EQ(prefs.getInt(keys::IsVibrationOn), 1);
    EXPECT_TRUE(h.logged("Voice is Off") && h.logged("Vibrate Off"));
    EXPECT_EQ(parameter(h, "music"), -81);
    // -81 dB is silence.
    EXPECT_EQ(h.engine().system<eb::PresentSystem>()->audio().groupGain(eb::AudioGroup::Music), 0);

    // A new screen, made by the content with every toggle on, shows the stored choices.
    ASSERT_TRUE(h.load(menuScene(), "Again"));
    h.frames(1);
    EXPECT_FALSE(isOn(h, "Music"));
    EXPECT_TRUE(isOn(h, "Fx"));
    EXPECT_FALSE(isOn(h, "Voice"));
    EXPECT_FALSE(isOn(h, "Vibration"));
    EXPECT_EQ(parameter(h, "music"), -81);
    EXPECT_EQ(parameter(h, "voice"), -81);
    // Restoring moved this toggle from on to off, and that must not count as a choice by the
    // player: the stored 1 has to stay.
    EXPECT_EQ(prefs.getInt(keys::IsVibrationOn), 1);

    // Voices on again: their full level, stored.
    h.get<eb::Toggle>("Voice")->click();
    EXPECT_EQ(parameter(h, "voice"), -6);
    EXPECT_EQ(prefs.getFloat(keys::VoiceVolume, 0), -6);
}

TEST(SettingsMenuTest, OddStoredValuesLeaveTheirToggleAlone) {
    Harness h;
    writeMixer(h);
    auto& prefs = h.engine().prefs();
    // Neither 0 nor 1, so the menu has no state to restore. The toggle keeps the "on" it was built
    // with, the 2 stays stored and nothing is logged.
    prefs.setInt(keys::IsVibrationOn, 2);
    prefs.setFloat(keys::MusicVolume, -15);
    // With fxMax at -8, the stored -10 is neither the full level nor the -81 of "off". The
    // parameter then keeps the 0 dB from the mixer file, and the stored value is not corrected.
    prefs.setFloat(keys::FXVolume, -10); // stored before the content changed its maximum
    prefs.setFloat(keys::VoiceVolume, -81);
    ASSERT_TRUE(h.load(menuScene({{"fxMax", -8}})));
    h.frames(1);
    EXPECT_TRUE(isOn(h, "Vibration"));
    EXPECT_EQ(prefs.getInt(keys::IsVibrationOn), 2);
    EXPECT_FALSE(h.logged("Vibrate On"));
    EXPECT_TRUE(isOn(h, "Fx"));
    EXPECT_EQ(parameter(h, "fx"), 0);
    EXPECT_EQ(prefs.getFloat(keys::FXVolume, 0), -10);
    EXPECT_EQ(parameter(h, "music"), -15);
    EXPECT_FALSE(isOn(h, "Voice"));
    EXPECT_EQ(parameter(h, "voice"), -81);
    // The next flip stores a valid level again.
    h.get<eb::Toggle>("Fx")->click();
    // The toggle was showing on, so the first click means off and stores -81. The second stores
    // the content's own maximum, -8, and not the usual -4.
    EXPECT_EQ(prefs.getFloat(keys::FXVolume, 0), -81);
    h.get<eb::Toggle>("Fx")->click();
    EXPECT_EQ(prefs.getFloat(keys::FXVolume, 0), -8);
}

TEST(SettingsPanelTest, TemplateWorksUnderAnyCanvasAndItsBackButtonHidesIt) {
    Harness h;
    // The game's own panel and what it needs.
    const std::filesystem::path game = EB_SOURCE_DIR "/content";
    for (auto* f : {"templates/SettingsPanel.json", "mixers/Game.json", "Sounds/button.wav",
                    "Sprites/UI/button_round.png", "Sprites/UI/panel.png"}) {
        // Relative paths are kept so that references inside the template still resolve, and
        // copy_file does not create missing folders itself.
        std::filesystem::create_directories((h.contentDir() / f).parent_path());
        std::filesystem::copy_file(game / f, h.contentDir() / f,
                                   std::filesystem::copy_options::overwrite_existing);
    }
    h.engine().loader().clearTemplates();
    // Stored before the load, so the music toggle has to come up off once the menu has started.
    h.engine().prefs().setFloat(keys::MusicVolume, -81);
    ASSERT_TRUE(h.load({{"objects",
                         {{{"name", "UI"},
                           {"components", {{{"type", "Canvas"}}}},
                           {"children",
                            {{{"name", "Pause"},
                              {"active", false},
                              {"children", {{{"template", "SettingsPanel"}, {"name", "Settings"}}}}}}}}}}}));
    h.frames(1);
    eb::SceneObject* settings = h.find("UI")->findChild("Pause/Settings");
    ASSERT_TRUE(settings);
    // Inside a hidden pause panel the menu waits; it restores everything once shown.
    h.find("UI")->findChild("Pause")->setActive(true);
    h.frames(1);
    auto* menu = settings->get<SettingsMenu>();
    ASSERT_TRUE(menu && menu->started());
    eb::SceneObject* panel = settings->findChild("Panel");
    // The menu hides its Panel child, not its own object, so it can start and restore the toggles
    // while the panel is out of sight.
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_FALSE(settings->findChild("Panel/Card/MusicToggle")->get<eb::Toggle>()->isOn);
    menu->Show();
    EXPECT_TRUE(panel->activeInHierarchy());
    settings->findChild("Panel/Card/MusicToggle")->get<eb::Toggle>()->click();
    // Compared with the menu's own field, so the content may tune the level without breaking the
    // test.
    EXPECT_EQ(h.engine().prefs().getFloat(keys::MusicVolume, 0), menu->musicMax);
    // Exactly one sound, from the click above: restoring the toggle to off must have made none.
    // The check comes before the back button is clicked.
    EXPECT_EQ(settings->findChild("Click")->get<eb::AudioSource>()->played_.size(), 1u);
    settings->findChild("Panel/Card/BackButton")->get<eb::Button>()->click();
    EXPECT_FALSE(panel->activeSelf());
}
