// The once-per-installation menu set-up, the levels button, and the first
// save after the first play.
#include "game/core/StarPickup.hpp"
#include "game/core/names.hpp"
#include "game/flow/FirstSave.hpp"
#include "game/flow/Unlocks.hpp"
#include "platform/scene/components.hpp"
#include "tests/game/core/fixtures.hpp"
#include "tests/game/flow/flow_fixtures.hpp"

#include <gtest/gtest.h>

using eb::Json;
using ebtest::Harness;
using flowtest::shown;

namespace {

// A menu: the levels button and the how-to-play panel start hidden, as content makes them.
Json menu(bool withSetup) {
    Json comps = {{{"type", "SetButtonActive"}, {"LevelsButton", "/Levels"}, {"HowToPlay", "/HowTo"}}};
    // Goes behind SetButtonActive on the same menu object, so the button check and the set-up meet
    // in one scene.
    if (withSetup) comps.push_back({{"type", "SetLevelButton0"}});
    return fx::scene({fx::object("Menu", comps), fx::object("Levels", Json::array(), {{"active", false}}),
                      fx::object("HowTo", Json::array(), {{"active", false}})});
}

} // namespace

// Three loads in one harness stand for three scenes of one installation: the prefs belong to the
// engine and outlive each load, so what the first scene writes decides what the later menus show.
TEST(MenuUnlocksTest, FreshInstallSetsUpOnceAndTheNextMenuShowsHowToPlayOnce) {
    Harness h;
    auto& prefs = h.engine().prefs();
    ASSERT_TRUE(h.load(fx::scene({fx::object("Setup", {{{"type", "SetLevelButton0"}}})})));
    h.frames(1);
    EXPECT_EQ(prefs.getInt(keys::LevelSelectActive), 0);
    EXPECT_EQ(prefs.getInt(keys::HowToPlay), 1);
    EXPECT_EQ(prefs.getInt(keys::NoTimes), 1);

    ASSERT_TRUE(h.load(menu(false)));
    h.frames(1);
    EXPECT_TRUE(shown(h, "HowTo"));
    EXPECT_FALSE(shown(h, "Levels"));
    // Showing the panel uses up the request: the 1 written by the set-up is back at 0 within the
    // same frame.
    EXPECT_EQ(prefs.getInt(keys::HowToPlay), 0);

    // This menu carries the set-up component again. NoTimes is already 1, so it must not write a
    // new request, or the panel would open a second time.
    ASSERT_TRUE(h.load(menu(true)));
    h.frames(1);
    EXPECT_FALSE(shown(h, "HowTo")) << "shown once per installation";
}

TEST(MenuUnlocksTest, SetUpDoneChangesNothingEvenWithLevelsOpen) {
    Harness h;
    auto& prefs = h.engine().prefs();
    // NoTimes at 1 marks the set-up as done. If it ran all the same, the stored 1 for
    // LevelSelectActive would turn into 0 and the panel would open.
    prefs.setInt(keys::NoTimes, 1);
    prefs.setInt(keys::LevelSelectActive, 1);
    ASSERT_TRUE(h.load(menu(true)));
    h.frames(1);
    EXPECT_EQ(prefs.getInt(keys::LevelSelectActive), 1);
    EXPECT_FALSE(shown(h, "HowTo"));
    EXPECT_TRUE(shown(h, "Levels"));
}

TEST(MenuUnlocksTest, LevelsButtonShowsOnlyOnceAScenePrefHasBeenCreatedAndOnlyForExactlyOne) {
    // 2 and -1 would pass a test for non-zero, and 2 a test for greater than zero, so these values
    // pin the check to exactly 1.
    for (int stored : {0, 2, -1}) {
        Harness h;
        h.engine().prefs().setInt(keys::LevelSelectActive, stored);
        h.engine().prefs().setInt(keys::HowToPlay, 2);
        ASSERT_TRUE(h.load(menu(false)));
        h.frames(1);
        EXPECT_FALSE(shown(h, "Levels")) << stored;
        EXPECT_FALSE(shown(h, "HowTo")) << "2 is not a request";
    }
    Harness h;
    ASSERT_TRUE(h.load(fx::scene({fx::object("Intro", {{{"type", "SetLevelButtonPref"}}})})));
    // No frame has run since the load, so the pref must be written while the scene's objects are
    // created.
    EXPECT_EQ(h.engine().prefs().getInt(keys::LevelSelectActive), 1) << "at creation";
    ASSERT_TRUE(h.load(menu(false)));
    h.frames(1);
    EXPECT_TRUE(shown(h, "Levels"));
}

// The keeper counts the start while the scene loads; FirstSave then decides in the first frame.
// Count 1 with ball 1 saves, count 1 with another ball does nothing, a higher count reads, and 0
// does nothing.
TEST(FirstSaveTest, WritesOnTheFirstCountedStartAndReadsOnEveryLaterOne) {
    struct Case {
        int firstRunBefore;
        int forceFirstRun; // -1: as the score keeper counted it
        int ball;
        const char* expect;
    };
    const Case cases[] = {
        {0, -1, 1, "save"}, // the very first play, ball 1
        {0, -1, 2, "none"}, // first play with another ball selected
        {1, -1, 1, "load"}, // second start
        {4, -1, 3, "load"}, // any later start
        {0, 0, 1, "none"},  // never counted
    };
    for (auto& c : cases) {
        Harness h;
        auto& prefs = h.engine().prefs();
        // A count of 0 leaves the key unset, as on a new installation.
        if (c.firstRunBefore > 0) prefs.setInt(keys::FirstRun, c.firstRunBefore);
        // No shop in the scene: a save attempt says so, a read finds no file.
        ASSERT_TRUE(h.load(fx::scene({fx::object("Save", {{{"type", "SaveLoad"}}}),
                                      fx::object("Keeper", {{{"type", "StarPickup"}}}),
                                      fx::object("First", {{{"type", "FirstSave"}}})})));
        // Must come after the load, which would otherwise count over it, and before the first
        // frame, in which FirstSave reads it.
        if (c.forceFirstRun >= 0) prefs.setInt(keys::FirstRun, c.forceFirstRun);
        StarPickup::instance->currentWeaponID = c.ball;
        h.frames(1);
        std::string log = h.logText();
        bool saved = log.find("FirstSave: Saving") != std::string::npos;
        bool loaded = log.find("NO FILE FOUND") != std::string::npos;
        EXPECT_EQ(std::string(c.expect), saved    ? "save"
                                         : loaded ? "load"
                                                  : "none")
            << "before " << c.firstRunBefore << " ball " << c.ball;
    }
}

TEST(IntroSaveTest, OnlyANeverPlayedInstallAddsTheSaveToItsButton) {
    for (int firstRun : {0, 1, 3}) {
        Harness h;
        h.engine().prefs().setInt(keys::FirstRun, firstRun);
        ASSERT_TRUE(
            h.load(fx::scene({fx::object("Save", {{{"type", "SaveLoad"}}}),
                              fx::object("Start", {{{"type", "Button"}}, {{"type", "IntroSave"}}})})));
        // The frame lets IntroSave attach itself to the button before the click comes.
        h.frames(1);
        h.get<eb::Button>("Start")->click();
        // No score keeper before the first play: the attempt is reported, nothing breaks.
        bool tried = h.logText().find("IntroSave: Saving") != std::string::npos;
        EXPECT_EQ(tried, firstRun == 0) << firstRun;
    }
}
