// The level frame's buttons that leave the scene click like every other
// button, and the scene waits for the click to be heard before it goes.
#include "game/core/names.hpp"
#include "game/flow/Pause.hpp"
#include "platform/present/scene/components.hpp"
#include "tests/support/harness.hpp"
#include "tests/support/param_name.hpp"

#include <gtest/gtest.h>

using ebtest::Harness;

namespace {

struct Case {
    const char* name;
    const char* panel;  // shown before the tap
    const char* button; // under the panel
    bool paused;
    const char* destination;
};

class LevelFrameButton : public ::testing::TestWithParam<Case> {};

} // namespace

TEST_P(LevelFrameButton, ClicksAndLeavesOnlyOnceTheClickIsHeard) {
    const Case& c = GetParam();
    Harness h(ebtest::ContentFolder::game());
    h.engine().prefs().setString(keys::CurrentLevel, "Level 2"); // as a completed Level 1 stores
    ASSERT_TRUE(h.loadNamed("Level 1")) << h.logText();
    h.frames(2);
    if (c.paused) h.findPath("/Flow")->get<Pause>()->OnPause();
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
    EXPECT_EQ(h.errors(), "");
}

INSTANTIATE_TEST_SUITE_P(
    LeavingTheLevel, LevelFrameButton,
    ::testing::Values(Case{"restart", "GameOverPanel", "RestartButton", false, "Level 1"},
                      Case{"next", "LevelCompletePanel", "NextButton", false, "Level 2"},
                      Case{"menu", "LevelCompletePanel", "MenuButton", false, "MainMenuW1"},
                      Case{"retry", "PausePanel", "RetryButton", true, "Level 1"}),
    ebtest::ParamName());
