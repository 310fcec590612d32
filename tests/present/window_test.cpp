#include "gl_fixture.hpp"
#include "platform/sdl/window.hpp"

#include <SDL.h>
#include <cstdlib>
#include <gtest/gtest.h>

namespace eb {
namespace {

TEST(WindowHeadless, CreatesNothingAndEveryCallIsHarmless) {
    Window w;
    WindowConfig cfg;
    cfg.headless = true;
    ASSERT_TRUE(w.open(cfg));
    EXPECT_TRUE(w.headless());
    EXPECT_FALSE(w.isOpen());
    EXPECT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
    WindowEvents ev = w.pollEvents();
    EXPECT_FALSE(ev.quit);
    w.present();
    EXPECT_TRUE(w.readPixels().empty());
    std::string err;
    EXPECT_FALSE(w.saveScreenshot("unused.png", err));
    EXPECT_NE(err, "");
    EXPECT_EQ(w.frames(), 0u);
}

class WindowEventsTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
        WindowConfig cfg;
        cfg.width = 64;
        cfg.height = 48;
        cfg.msaa = 0;
        std::string err;
        if (!w.open(cfg, &err)) GTEST_SKIP() << "no window: " << err;
        ebtest::keepGlDriverLoaded();
    }
    SDL_Event windowEvent(Uint8 what) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = SDL_GetWindowID(w.sdl());
        e.window.event = what;
        return e;
    }
    SDL_Event key(SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = sym;
        e.key.keysym.mod = mod;
        return e;
    }
    Window w;
};

TEST_F(WindowEventsTest, ReportsSuspendAndResume) {
    EXPECT_EQ(w.width(), 64);
    EXPECT_EQ(w.height(), 48);
    EXPECT_FALSE(w.suspended());
    WindowEvents ev;
    EXPECT_TRUE(w.handleEvent(windowEvent(SDL_WINDOWEVENT_FOCUS_LOST), ev));
    EXPECT_TRUE(ev.focusLost);
    EXPECT_TRUE(w.suspended());
    w.handleEvent(windowEvent(SDL_WINDOWEVENT_MINIMIZED), ev);
    EXPECT_TRUE(ev.minimised);
    w.handleEvent(windowEvent(SDL_WINDOWEVENT_RESTORED), ev);
    w.handleEvent(windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED), ev);
    EXPECT_TRUE(ev.restored);
    EXPECT_FALSE(w.suspended());

    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    int forwarded = 0;
    SDL_Event other{};
    other.type = SDL_MOUSEBUTTONDOWN;
    SDL_PushEvent(&other);
    ev = w.pollEvents([&](const SDL_Event& e) { forwarded += e.type == SDL_MOUSEBUTTONDOWN; });
    EXPECT_TRUE(ev.quit);
    EXPECT_EQ(forwarded, 1) << "input goes on to the caller";
}

TEST_F(WindowEventsTest, FullscreenKeysAreTakenByTheWindow) {
    WindowEvents ev;
    EXPECT_FALSE(w.handleEvent(key(SDLK_RETURN), ev)) << "plain Enter is the game's";
    EXPECT_FALSE(w.handleEvent(key(SDLK_SPACE), ev));
    bool before = w.fullscreen();
    EXPECT_TRUE(w.handleEvent(key(SDLK_F11), ev));
    bool afterF11 = w.fullscreen();
    EXPECT_TRUE(w.handleEvent(key(SDLK_RETURN, KMOD_LALT), ev));
    // Some drivers cannot change modes; when they can, the keys toggle.
    if (afterF11 != before) {
        EXPECT_TRUE(ev.fullscreenChanged);
        EXPECT_EQ(w.fullscreen(), before);
    }
}

} // namespace
} // namespace eb

// Self-pacing turns on only while frames clearly beat the display (swaps that
// do not wait), off once they take about an interval, and holds in between.
TEST(WindowSelfPacing, FollowsWhetherSwapsWaitForTheDisplay) {
    constexpr double kInterval = 1.0 / 60;
    struct Step {
        double frameSeconds;
        bool activeAfter;
    };
    const std::vector<Step> steps = {
        {0.0166, false}, // vsync works: nothing to do
        {0.0040, true},  // swaps return at once: the game paces itself
        {0.0140, true},  // between the thresholds: as it was
        {0.0160, false}, // swaps wait again (or frames are slow): off
        {0.0140, false}, // between the thresholds: as it was
    };
    eb::SelfPacing pacing;
    pacing.setInterval(kInterval);
    for (const Step& s : steps) {
        for (int i = 0; i < eb::SelfPacing::kFrames; ++i)
            pacing.frame(i == 3 ? 0.5 : s.frameSeconds); // one hitch does not decide
        EXPECT_EQ(pacing.active(), s.activeAfter) << "frames of " << s.frameSeconds * 1000 << " ms";
    }
    pacing.setInterval(0); // no display rate known: never paced by the game
    for (int i = 0; i < eb::SelfPacing::kFrames; ++i)
        pacing.frame(0.001);
    EXPECT_FALSE(pacing.active());
}
