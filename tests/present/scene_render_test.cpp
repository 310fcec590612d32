// A scene from JSON drawn by the presentation system into an offscreen
// window: the screenshot shows the mesh, the light and the UI.
#include "tests/support/gl_fixture.hpp"
#include "tests/support/scene_fixture.hpp"

#include <SDL_image.h>
#include <set>

namespace ebtest {
using namespace eb;
namespace {

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer builds define this macro, so it stands in for the leak check that normally
// comes with them.
constexpr bool kLeakChecked = true;
#else
constexpr bool kLeakChecked = false;
#endif

class SceneRender : public PresentScene {
protected:
    void SetUp() override {
        // LeakSanitizer takes the software GL's compiler's thread-local offsets
        // (TLS descriptors) for addresses and crashes at exit once a frame has
        // drawn meshes and UI together; the backend's own GL tests still run there.
        if (kLeakChecked) GTEST_SKIP() << "not under LeakSanitizer";
        // An empty string means the window opened; otherwise it holds the reason, and a machine
        // without usable GL skips the test instead of failing it. TearDown still runs after a
        // skip, so it must also cope with a window and renderer that were never opened.
        if (std::string why = openOffscreen(window, renderer, 320, 180); !why.empty()) GTEST_SKIP() << why;
    }
    void TearDown() override {
        // The harness belongs to the base class and is destroyed after the renderer and window
        // members, so the system has to let go of its pointer to the renderer first.
        if (auto* s = h.engine().system<PresentSystem>()) s->attachRenderer(nullptr);
        // GL objects have to be released while the window's context still exists, hence the
        // renderer before the window.
        renderer.shutdown();
        window.close();
    }
    Window window;
    Renderer renderer;
};

TEST_F(SceneRender, SceneJsonDrawsToANonBlankScreenshot) {
    // Background, sky and fog add no colour, so any colour in the shot comes from the crate or the
    // UI. The hidden sphere sits between camera and crate: were it drawn, its white would cover
    // the red sampled at the centre.
    load({{{"name", "Main Camera"},
           {"position", {0, 1, -5}},
           {"components",
            {{{"type", "Camera"},
              {"background", "#000000"},
              {"skyTop", "#000000"},
              {"skyHorizon", "#000000"},
              {"fog", false}}}}},
          {{"name", "Sun"}, {"rotation", {50, -30, 0}}, {"components", {{{"type", "Light"}}}}},
          {{"name", "Crate"},
           {"position", {0, 1, 0}},
           {"scale", {2, 2, 2}},
           {"components", {{{"type", "Mesh"}, {"mesh", "box"}, {"color", "#ff2020"}}}}},
          {{"name", "Hidden"},
           {"active", false},
           {"position", {0, 1, -2}},
           {"components", {{{"type", "Mesh"}, {"mesh", "sphere"}, {"color", "#ffffff"}}}}},
          canvas("UI", {{{"name", "Badge"},
                         {"components",
                          {rect({0, 1}, {0, 1}, {0, 1}, {0, 0}, {300, 300}),
                           {{"type", "Image"}, {"color", "#2060ff"}}}}},
                        {{"name", "Label"},
                         {"components",
                          {rect({1, 0}, {1, 0}, {1, 0}, {0, 0}, {600, 200}),
                           {{"type", "Text"}, {"text", "GO"}, {"fontSize", 150}}}}}})});
    system().attachRenderer(&renderer);
    // UI layout has to use the window's size for the samples below to land. At 320x180 the scale
    // is 1/6, so the 300-unit badge covers 50 pixels.
    system().setScreenSize(window.width(), window.height());
    h.frames(2);
    ASSERT_NE(system().lastStats(), nullptr);
    EXPECT_EQ(system().lastStats()->opaqueInstances, 1) << "the inactive sphere is not drawn";

    auto file = h.dataDir() / "shot.png";
    std::string err;
    ASSERT_TRUE(window.saveScreenshot(file, err)) << err;
    SDL_Surface* loaded = IMG_Load(file.string().c_str());
    ASSERT_NE(loaded, nullptr) << IMG_GetError();
    // RGBA32 puts the bytes in the order R, G, B, A on any machine, which the sampling below
    // relies on.
    SDL_Surface* shot = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    // Takes fractions from the top-left corner: 0.5, 0.5 of 320x180 is pixel 160, 90. They must
    // stay below 1, since 1 would index past the last column or row.
    auto at = [&](float fx, float fy) {
        int x = static_cast<int>(fx * shot->w), y = static_cast<int>(fy * shot->h);
        const auto* p = static_cast<const std::uint8_t*>(shot->pixels) + y * shot->pitch + x * 4;
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    std::set<std::array<int, 3>> colours;
    for (float y = 0.02f; y < 1; y += 0.05f)
        for (float x = 0.02f; x < 1; x += 0.05f)
            colours.insert(at(x, y));
    auto crate = at(0.5f, 0.5f), badge = at(0.05f, 0.08f), sky = at(0.45f, 0.95f);
    int lettering = 0; // the white text in the bottom-right corner
    for (float x = 0.7f; x < 0.98f; x += 0.005f)
        for (float y = 0.82f; y < 0.98f; y += 0.01f)
            lettering += at(x, y)[0] > 200 && at(x, y)[2] > 200;
    EXPECT_GT(colours.size(), 4u) << "not blank";
    EXPECT_GT(crate[0], 100);
    EXPECT_GT(crate[0], crate[1] * 2) << "the red crate, lit";
    EXPECT_GT(badge[2], 200) << "the blue badge in the top-left corner";
    EXPECT_EQ(sky, (std::array<int, 3>{0, 0, 0}));
    EXPECT_GT(lettering, 5);
    SDL_FreeSurface(shot);
}

} // namespace
} // namespace ebtest
