// The level frame's buttons that leave the scene click like every other
// button, and the scene waits for the click to be heard before it goes.
#include "game/core/GameManager.hpp"
#include "game/core/names.hpp"
#include "game/flow/Pause.hpp"
#include "platform/scene/components.hpp"
#include "tests/support/harness.hpp"
#include "tests/support/param_name.hpp"

#include <gtest/gtest.h>
#include <ostream>

using ebtest::Harness;

namespace {

struct Case {
    const char* name;
    const char* panel;  // shown before the tap
    const char* button; // under the panel
    bool paused;
    bool lost; // the game ended first
    const char* destination;
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

class LevelFrameButton : public ::testing::TestWithParam<Case> {};

} // namespace

TEST_P(LevelFrameButton, ClicksAndLeavesOnlyOnceTheClickIsHeard) {
    const Case& c = GetParam();
    Harness h(ebtest::ContentFolder::game());
    h.engine().prefs().setString(keys::CurrentLevel, "Level 2"); // as a completed Level 1 stores
    ASSERT_TRUE(h.loadNamed("Level 1")) << h.logText();
    h.frames(2);
    if (c.paused) h.findPath("/Flow")->get<Pause>()->OnPause();
    auto endGame = [&] {
        eb::Engine::callOperation(*h.findPath("/GameManager")->get<GameManager>(), "GameOver");
    };
    if (c.lost) endGame();
    eb::SceneObject* panel = h.findPath(std::string("/UI/") + c.panel);
    ASSERT_TRUE(panel);
    panel->setActive(true);
    auto* click = h.findPath("/UI/SettingsPanel/Click")->get<eb::AudioSource>();
    ASSERT_TRUE(click && click->clip);
    auto* button = h.findPath(std::string("/UI/") + c.panel + "/Card/" + c.button)->get<eb::Button>();
    ASSERT_TRUE(button && button->click());
    EXPECT_EQ(click->played_.size(), 1u);

    const float length = click->clip->length;
    ASSERT_GT(length, 0);

    // The tapped scene's /Flow is renamed: a /Flow again means a scene was loaded.
    h.findPath("/Flow")->setName("Flow (tapped)");
    const float dt = 1.0f / 60;
    float heard = 0;
    while (!h.findPath("/Flow") && heard < 2) {
        h.frames(1, dt);
        heard += dt;
    }
    EXPECT_EQ(h.engine().sceneName(), c.destination);
    EXPECT_GE(heard + 1e-4f, length) << "the scene went before its click was over";
    EXPECT_LT(heard, 0.5f);
    EXPECT_EQ(h.engine().time().timeScale, 1);
    if (std::string(c.destination).rfind("Level ", 0) == 0) {
        // The level played again (or the next one) can be lost again.
        int overs = h.logCount("The Game is Over");
        endGame();
        EXPECT_EQ(h.logCount("The Game is Over"), overs + 1);
    }
    EXPECT_EQ(h.errors(), "");
}

INSTANTIATE_TEST_SUITE_P(
    LeavingTheLevel, LevelFrameButton,
    ::testing::Values(Case{"restart", "GameOverPanel", "RestartButton", false, true, "Level 1"},
                      Case{"next", "LevelCompletePanel", "NextButton", false, false, "Level 2"},
                      Case{"menu", "LevelCompletePanel", "MenuButton", false, false, "MainMenuW1"},
                      Case{"retry", "PausePanel", "RetryButton", true, false, "Level 1"}),
    ebtest::ParamName());
