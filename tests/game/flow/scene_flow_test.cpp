// Scene loading buttons, intro ends, fades and pause.
#include "game/core/names.hpp"
#include "game/flow/LoadScenes.hpp"
#include "platform/scene/components.hpp"
#include "tests/support/harness.hpp"

#include <gtest/gtest.h>

using eb::Json;
using ebtest::Harness;

namespace {

// The fields are taken by value, so adding the type here leaves the caller's flags unchanged.
Json button(const std::string& name, Json fields) {
    fields["type"] = "LoadScenes";
    return {{"name", name}, {"components", {fields}}};
}

// The engine caps a frame at 0.1 s; 1/16 s adds up exactly in floats.
constexpr float kStep = 1.0f / 16;

// Scenes a button can lead to, each an empty scene.
void writeDestinations(Harness& h, std::initializer_list<const char*> names) {
    for (auto* n : names)
        h.writeScene(n, {{"objects", Json::array()}});
}

} // namespace

// The first rows set two flags at once to fix their order: isIntro and isSelectLevel each win over
// isStore, and isStore wins over isBoss. Without such a flag the current level picks the world
// menu, as "Level 10" gives world 1 and "Level 11" world 2. If that gives nothing either,
// levelToLoad stays as the scene set it.
TEST(LoadScenesTest, DestinationFollowsFlagsThenTheWorldOfTheCurrentLevel) {
    struct Case {
        const char* current; // nullptr: nothing stored
        Json flags;
        const char* destination;
    };
    // Names must match in full: "level 1" and "Level 01" belong to no world. "Level 40 Anim" leads
    // to world 4's menu, but "Level 40" and "Level 40 Anim Death Scene" do not.
    const Case cases[] = {
        {"Level 3", {{"isIntro", true}, {"isStore", true}}, "Start"},
        {"Level 3", {{"isSelectLevel", true}, {"isStore", true}}, "WORLD 1 LEVELS"},
        {"Level 3", {{"isStore", true}, {"isBoss", true}}, "Store"},
        {"Level 3", {{"isBoss", true}}, "MainMenuW4"},
        {"Level 1", Json::object(), "MainMenuW1"},
        {"Level 10", {{"isLevel", true}}, "MainMenuW1"},
        {"W1 Intro Anim", Json::object(), "MainMenuW1"},
        {"Level 11", Json::object(), "MainMenuW2"},
        {"World 2 Intro", Json::object(), "MainMenuW2"},
        {"Level 21", Json::object(), "MainMenuW3"},
        {"World 3 Intro", Json::object(), "MainMenuW3"},
        {"Level 30", Json::object(), "MainMenuW3"},
        {"Level 31", Json::object(), "MainMenuW4"},
        {"Level 39", Json::object(), "MainMenuW4"},
        {"World 4 Intro", Json::object(), "MainMenuW4"},
        {"Level 40 Anim", Json::object(), "MainMenuW4"},
        {"Level 40 Anim Death Scene", Json::object(), "Content"},
        {"Level 40", Json::object(), "Content"},
        {"level 1", Json::object(), "Content"},
        {"Level 01", Json::object(), "Content"},
        {"Store", Json::object(), "Content"},
        {nullptr, Json::object(), "Content"},
    };
    for (auto& c : cases) {
        Harness h;
        // For nullptr the key is left unwritten, which tests a missing entry and not an empty
        // string.
        if (c.current) h.engine().prefs().setString(keys::CurrentLevel, c.current);
        Json fields = c.flags;
        // No rule yields "Content", so finding it afterwards means that none of them applied.
        fields["levelToLoad"] = "Content";
        ASSERT_TRUE(h.load({{"objects", {button("B", fields)}}}));
        // The destination is worked out as the scene starts, so levelToLoad can be read only after
        // a frame.
        h.frames(1);
        EXPECT_EQ(h.get<LoadScenes>("B")->levelToLoad, c.destination)
            << (c.current ? c.current : "(none)") << " " << c.flags.dump();
    }
}

// Two kinds of button differ in when they decide: one with isLevel reads the stored level as it
// loads, while a plain one settles its menu when its scene starts. Changing the stored level
// between start and click tells them apart.
TEST(LoadScenesTest, LevelButtonLoadsTheCurrentLevelStoredAtTheMomentOfTheLoad) {
    Harness h;
    writeDestinations(h, {"Level 1", "Level 2", "MainMenuW1"});
    h.engine().prefs().setString(keys::CurrentLevel, "Level 1");
    ASSERT_TRUE(h.load({{"objects", {button("Next", {{"isLevel", true}}), button("Menu", Json::object())}}}));
    h.frames(1);
    // The level is completed: the next one becomes current.
    h.engine().prefs().setString(keys::CurrentLevel, "Level 2");
    h.get<LoadScenes>("Next")->LoadLevel();
    h.frames(1);
    EXPECT_EQ(h.engine().sceneName(), "Level 2");

    ASSERT_TRUE(h.load({{"objects", {button("Menu", Json::object())}}}, "Test2"));
    h.frames(1);
    // Level 11 would now give "MainMenuW2"; the button must still go to the menu it chose while
    // "Level 2" was current.
    h.engine().prefs().setString(keys::CurrentLevel, "Level 11");
    h.get<LoadScenes>("Menu")->LoadLevel();
    h.frames(1);
    EXPECT_EQ(h.engine().sceneName(), "MainMenuW1"); // fixed when the scene started
}

TEST(LoadScenesTest, DelayRunsOnGameTimeAndAnEmptyCurrentLevelLoadsNothing) {
    Harness h;
    writeDestinations(h, {"Store"});
    ASSERT_TRUE(h.load(
        {{"objects",
          {button("Shop", {{"isStore", true}, {"secToWait", 2}}), button("Play", {{"isLevel", true}})}}}));
    h.frames(1);
    // Nothing is stored as the current level, so there is no name to load and the scene must stay.
    h.get<LoadScenes>("Play")->LoadLevel();
    h.frames(2);
    EXPECT_EQ(h.engine().sceneName(), "Test");

    h.get<LoadScenes>("Shop")->LoadLevel();
    // With time stopped, 300 frames, 5 s at 60 frames a second, must not use up any of the 2 s
    // wait.
    h.engine().time().timeScale = 0;
    h.frames(300);
    EXPECT_EQ(h.engine().sceneName(), "Test");
    h.engine().time().timeScale = 1;
    // 1.9 s and then 0.2 s more close in on the 2 s delay from both sides, which leaves room for
    // the rounding of summed frame times.
    h.seconds(1.9f);
    EXPECT_EQ(h.engine().sceneName(), "Test");
    h.seconds(0.2f);
    EXPECT_EQ(h.engine().sceneName(), "Store");
}

// When several flags are set, the lower world wins, and a world wins over Boss: world3 with world4
// stores "Level 21", and world1 with Boss stores "Level 1".
TEST(LoadAfterTimeTest, StoresTheWorldsFirstLevelThenLoads) {
    struct Case {
        Json flags;
        // A splash starts its wait by itself when the scene starts; otherwise the wait starts when
        // afterAnim is called.
        bool splash;
        const char* stored;
    };
    const Case cases[] = {
        {{{"world1", true}, {"Boss", true}}, true, "Level 1"},
        {{{"world2", true}}, false, "Level 11"},
        {{{"world3", true}, {"world4", true}}, true, "Level 21"},
        {{{"world4", true}}, false, "Level 31"},
        {{{"Boss", true}}, true, "Level 40 Anim"},
        {Json::object(), true, "Level 7"}, // no flag: left as it was
    };
    for (auto& c : cases) {
        Harness h;
        writeDestinations(h, {"Next"});
        h.engine().prefs().setString(keys::CurrentLevel, "Level 7");
        Json fields = c.flags;
        fields.update(
            {{"type", "LoadAfterTime"}, {"levelToLoad", "Next"}, {"waitTime", 1.5}, {"isSplash", c.splash}});
        ASSERT_TRUE(h.load({{"objects", {{{"name", "Intro"}, {"components", {fields}}}}}}));
        if (!c.splash) {
            // Twice the 1.5 s wait passes without a load, so the countdown cannot have begun
            // before afterAnim.
            h.seconds(3); // waits for the end of the animation
            EXPECT_EQ(h.engine().sceneName(), "Test");
            EXPECT_TRUE(eb::Engine::callOperation(*h.find("Intro")->components()[0], "afterAnim"));
        }
        h.seconds(1.4f);
        EXPECT_EQ(h.engine().sceneName(), "Test");
        // At 1.4 s of the 1.5 s wait the old level is still stored: the new one is written when
        // the wait ends, not when it begins.
        EXPECT_EQ(h.engine().prefs().getString(keys::CurrentLevel), "Level 7");
        h.seconds(0.2f);
        EXPECT_EQ(h.engine().sceneName(), "Next") << c.flags.dump();
        EXPECT_EQ(h.engine().prefs().getString(keys::CurrentLevel), c.stored) << c.flags.dump();
    }
}

namespace {

// A fader over an overlay whose opacity follows the fade time one to one.
Json faderScene() {
    Json overlay = {{"name", "Overlay"}, {"components", {{{"type", "Image"}}}}};
    Json fader = {
        {"name", "Fader"},
        {"components", {{{"type", "SceneFader"}, {"img", "/Overlay"}, {"curve", "curves/linear.json"}}}}};
    return {{"objects", {overlay, fader}}};
}

} // namespace

TEST(SceneFaderTest, FadesInOverOneSecondThenOutBeforeLoading) {
    Harness h;
    // The line from (0, 0) to (1, 1) makes the opacity equal to the fade time, so the tests can
    // compare it with multiples of kStep. The file must exist before the scene that names it is
    // loaded.
    h.writeFile("curves/linear.json", R"({"keys": [[0, 0], [1, 1]]})");
    writeDestinations(h, {"Next"});
    ASSERT_TRUE(h.load(faderScene()));
    auto* img = h.get<eb::Image>("Overlay");
    // Read backwards from just under 1 down to 0.
    for (int i = 1; i <= 16; ++i) {
        // Opacity falls by 1/16 a frame: 15/16 after the first frame and 0 after the sixteenth.
        // Exact comparison works because sixteenths have no rounding error in a float.
        h.frames(1, kStep);
        EXPECT_EQ(img->color, (eb::Color{0, 0, 0, 1 - i * kStep})) << i;
    }
    // Red is a colour the fade does not write, so any further step of the fade-in would show as a
    // change within the next three frames.
    img->color = {1, 0, 0, 1};
    h.frames(3, kStep);
    EXPECT_EQ(img->color, (eb::Color{1, 0, 0, 1})) << "the fade-in has ended";

    EXPECT_TRUE(eb::Engine::callOperation(*h.find("Fader")->components()[0], "FadeTo", "Next"));
    EXPECT_EQ(img->color.a, kStep) << "the first step is taken at the click";
    // Starts at 2 because FadeTo has already taken step 1. At step 16 the overlay is fully opaque
    // but the scene is still the old one; the load comes on the frame after.
    for (int i = 2; i <= 16; ++i) {
        h.frames(1, kStep);
        EXPECT_EQ(img->color, (eb::Color{0, 0, 0, i * kStep})) << i;
        EXPECT_EQ(h.engine().sceneName(), "Test");
    }
    h.frames(1, kStep);
    EXPECT_EQ(h.engine().sceneName(), "Next");
}

// A missing overlay is reported in the log but must not block the way onward: FadeTo still waits
// out its second and loads. The 1.1 s leave a small margin over it.
TEST(SceneFaderTest, WithoutOverlayTheSceneStillChangesAfterASecond) {
    Harness h;
    writeDestinations(h, {"Next"});
    ASSERT_TRUE(h.load({{"objects", {{{"name", "Fader"}, {"components", {{{"type", "SceneFader"}}}}}}}}));
    h.frames(1);
    EXPECT_TRUE(h.logged("SceneFader on \"Fader\" has no overlay image (img)"));
    eb::Engine::callOperation(*h.find("Fader")->components()[0], "FadeTo", "Next");
    h.seconds(1.1f);
    EXPECT_EQ(h.engine().sceneName(), "Next");
}

TEST(PauseTest, PauseStopsGameTimeAndResumeOrRetryRestartsIt) {
    Harness h;
    Json scene = {{"objects",
                   {{{"name", "PauseButton"}},
                    {{"name", "PausePanel"}, {"active", false}},
                    {{"name", "Flow"},
                     {"components",
                      {{{"type", "Pause"}, {"PauseButton", "/PauseButton"}, {"PauseMenu", "/PausePanel"}},
                       {{"type", "Retry"}}}}}}}};
    ASSERT_TRUE(h.load(scene));
    // Flow carries two components, so the wanted one is picked by its type name, and false means
    // that none matched. Flow is looked up at each call, so the helper also works after the scene
    // has been loaded again.
    auto call = [&](const char* component, const char* op) {
        for (auto& c : h.find("Flow")->components())
            if (c->typeInfo()->name == component) return eb::Engine::callOperation(*c, op);
        return false;
    };
    // A Ref turns false once its object is destroyed, and that is how the reloads below are
    // noticed. A raw pointer would dangle there.
    eb::Ref<eb::SceneObject> button = h.find("PauseButton");
    // The panel is the second object in the scene above, hence index 1; reordering the objects
    // would break this.
    eb::Ref<eb::SceneObject> panel = h.engine().objects()[1].get();
    ASSERT_TRUE(call("Pause", "OnPause"));
    EXPECT_EQ(h.engine().time().timeScale, 0);
    EXPECT_TRUE(panel->activeSelf());
    EXPECT_FALSE(button->activeSelf());
    double before = h.engine().time().time;
    h.frames(10);
    EXPECT_EQ(h.engine().time().time, before);

    ASSERT_TRUE(call("Pause", "UnPause"));
    EXPECT_EQ(h.engine().time().timeScale, 1);
    EXPECT_FALSE(panel->activeSelf());
    EXPECT_TRUE(button->activeSelf());

    // A plain reload keeps the time scale; the pause panel's retry lets time run.
    call("Pause", "OnPause");
    // Time is stopped by the pause just before, so the scale of 0 found after the reload shows
    // that Retry1 left it alone.
    ASSERT_TRUE(call("Retry", "Retry1"));
    h.frames(1);
    EXPECT_FALSE(button) << "the scene was loaded again";
    EXPECT_EQ(h.engine().time().timeScale, 0);
    // The scale is back at 1 as soon as the call returns, while the reload itself happens in the
    // next frame.
    ASSERT_TRUE(call("Pause", "Retry"));
    EXPECT_EQ(h.engine().time().timeScale, 1);
    // Taken before that frame, so it refers to the object of the first reload, which the second
    // one must destroy.
    eb::Ref<eb::SceneObject> reloaded = h.find("PauseButton");
    h.frames(1);
    EXPECT_FALSE(reloaded);
    EXPECT_EQ(h.engine().sceneName(), "Test");
}
