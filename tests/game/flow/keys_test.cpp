// Keyboard and controller play on the game's own screens: the back key and a
// pad's Start pause a level, its panels lead back to the world menu, and the
// menus are walked with the arrows, Return and a press on no button.
#include "game/core/GameManager.hpp"
#include "game/flow/MenuKeys.hpp"
#include "tests/support/harness.hpp"

#include <gtest/gtest.h>

using ebtest::Harness;

namespace {

class Keys : public ::testing::Test {
protected:
    Harness h{ebtest::ContentFolder::game()};
    eb::Engine& e = h.engine();

    void key(int code) {
        e.input().keysPressed.push_back(code);
        h.frames(1);
    }
    // A press with no place: Space, a pad's A.
    void placelessPress() {
        e.input().pointerPressed = true;
        e.input().pointer = {-1, -1};
        h.frames(1);
    }
    bool shown(const std::string& path) {
        auto* o = h.findPath(path);
        return o && o->activeInHierarchy();
    }
    bool click(const std::string& path) {
        auto* o = h.findPath(path);
        auto* b = o ? o->get<eb::Button>() : nullptr;
        return b && b->click();
    }
    // Runs until the scene changes (at most `seconds` of real frames).
    std::string nextScene(float seconds = 3) {
        const std::string from = e.sceneName();
        for (int i = 0; i < static_cast<int>(seconds * 60) && e.sceneName() == from; ++i)
            h.frames(1);
        return e.sceneName();
    }
    MenuKeys* keys() {
        auto* o = h.findPath("/Flow");
        return o ? o->get<MenuKeys>() : nullptr;
    }
};

} // namespace

TEST_F(Keys, TheBackKeyAndAPadsStartPauseALevelAndTheBackKeyResumesIt) {
    ASSERT_TRUE(e.loadSceneNow("Level 1")) << h.errors();
    h.frames(30);
    for (int code : {eb::Input::kBackKey, eb::Input::kPauseKey}) {
        key(code);
        EXPECT_TRUE(shown("/UI/PausePanel")) << code;
        EXPECT_EQ(e.time().timeScale, 0.0f);
        key(eb::Input::kBackKey);
        EXPECT_FALSE(shown("/UI/PausePanel"));
        EXPECT_EQ(e.time().timeScale, 1.0f);
    }
    // In play the arrows focus nothing and a press with no place stays a jump.
    key(eb::Input::kDownKey);
    EXPECT_EQ(keys()->focused(), nullptr);
    e.input().pointerPressed = true;
    e.input().pointer = {-1, -1};
    h.frames(1);
    EXPECT_FALSE(shown("/UI/PausePanel"));
    // On the game-over panel the keys pause nothing: the panel's buttons lead on.
    e.findByName("GameManager")->get<GameManager>()->GameOver();
    h.seconds(1.2f);
    key(eb::Input::kPauseKey);
    EXPECT_FALSE(shown("/UI/PausePanel"));
    // Space there is RESTART.
    const int starts = h.logCount("scene started: Level 1");
    placelessPress();
    h.frames(30);
    EXPECT_EQ(h.logCount("scene started: Level 1"), starts + 1);
    EXPECT_EQ(h.errors(), "");
}

TEST_F(Keys, PauseAndGameOverPanelsLeadToTheWorldMenuOfTheLevel) {
    struct Case {
        const char* level;
        bool gameOver;
        const char* menu;
    };
    for (auto c : {Case{"Level 1", false, "MainMenuW1"}, Case{"Level 1", true, "MainMenuW1"},
                   Case{"Level 12", false, "MainMenuW2"}, Case{"Level 25", true, "MainMenuW3"}}) {
        SCOPED_TRACE(c.level);
        e.prefs().setString("CurrentLevel", c.level);
        ASSERT_TRUE(e.loadSceneNow(c.level)) << h.errors();
        h.frames(10);
        if (c.gameOver) {
            e.findByName("GameManager")->get<GameManager>()->GameOver();
            h.seconds(1.2f);
            ASSERT_TRUE(click("/UI/GameOverPanel/Card/MenuButton"));
        } else {
            key(eb::Input::kBackKey);
            ASSERT_TRUE(click("/UI/PausePanel/Card/MenuButton"));
        }
        EXPECT_EQ(nextScene(), c.menu);
        EXPECT_EQ(e.time().timeScale, 1.0f) << "time runs again in the menu";
    }
    EXPECT_EQ(h.errors(), "");
}

TEST_F(Keys, TheTitleAndTheMenusAreWalkedWithArrowsReturnAndAPressOnNoButton) {
    // The first start's privacy question comes first, and a press on no button
    // answers it with the switches as they stand (both off), then goes on as the title's tap.
    ASSERT_TRUE(e.loadSceneNow("Start")) << h.errors();
    h.frames(5);
    ASSERT_TRUE(shown("/UI/Privacy/Panel"));
    placelessPress();
    EXPECT_FALSE(shown("/UI/Privacy/Panel"));
    EXPECT_EQ(e.prefs().getInt("AnalyticsConsent", -1), 0);
    EXPECT_EQ(nextScene(), "MainMenuW1");
    ASSERT_TRUE(e.loadSceneNow("Start")) << h.errors();
    h.frames(5);
    ASSERT_NE(keys(), nullptr);
    EXPECT_EQ(keys()->focused(), nullptr) << "no focus until a key asks for one";
    key(eb::Input::kDownKey);
    auto* play = h.findPath("/UI/PlayButton")->get<eb::Button>();
    EXPECT_EQ(keys()->focused(), play) << "the default button takes the focus first";
    EXPECT_NE(h.findPath("/UI/PlayButton/FocusRing"), nullptr) << "and shows it";
    key(eb::Input::kRightKey);
    ASSERT_NE(keys()->focused(), nullptr);
    EXPECT_NE(keys()->focused(), play);
    EXPECT_EQ(h.findPath("/UI/PlayButton/FocusRing"), nullptr) << "the ring went with the focus";
    const std::string right = keys()->focused()->object()->name();
    EXPECT_TRUE(right == "StoreButton" || right == "FacebookButton" || right == "YoutubeButton") << right;

    // Return with nothing focused presses the default button.
    ASSERT_TRUE(e.loadSceneNow("Start"));
    h.frames(5);
    key(eb::Input::kEnterKey);
    EXPECT_EQ(nextScene(), "MainMenuW1");

    // Space on the world's menu: PLAY, to the intro of a first start.
    h.frames(5);
    placelessPress();
    EXPECT_EQ(nextScene(), "W1 Intro Anim");
    // In the intro: a press completes the sentence being typed, the next one moves on.
    h.frames(5);
    placelessPress();
    h.frames(1);
    EXPECT_TRUE(shown("/UI/Box/Continue")) << "the sentence is whole at once";
    EXPECT_EQ(h.errors(), "");
}
