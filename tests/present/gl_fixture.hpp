#pragma once
// A small offscreen window with a renderer; tests that need GL skip when the
// machine cannot make a context.
#include "platform/render/renderer.hpp"
#include "platform/sdl/window.hpp"
#include "tests/support/former_namespaces.hpp"

#include <cstdlib>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <link.h>
#include <memory>
#include <string_view>

namespace ebtest {
using namespace eb;

// SDL unloads the GL driver when video quits; what the driver still holds then
// looks leaked to LeakSanitizer. Keeping the driver mapped lets it see the
// blocks are still reachable. Call once a window is open.
inline void keepGlDriverLoaded() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void*) {
            std::string_view name = info->dlpi_name ? info->dlpi_name : "";
            for (std::string_view key : {"_dri.so", "mesa", "libEGL", "libGL", "glapi", "LLVM", "gbm"})
                if (name.find(key) != std::string_view::npos) {
                    dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
                    break;
                }
            return 0;
        },
        nullptr);
}

// Opens a small offscreen window with a renderer; empty on success, else why not.
inline std::string openOffscreen(Window& window, Renderer& renderer, int w, int h) {
    if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
    WindowConfig cfg;
    cfg.width = w;
    cfg.height = h;
    cfg.vsync = false;
    cfg.msaa = 0;
    cfg.highDpi = false;
    std::string err;
    if (!window.open(cfg, &err)) return "no GL context: " + err;
    keepGlDriverLoaded();
    if (!renderer.init(window.gles(), &err)) return "renderer: " + err;
    renderer.text().setFont(std::filesystem::path(EB_SOURCE_DIR) / "content" / "fonts" /
                            "DejaVuSans-Bold.ttf");
    return {};
}

class GlTest : public ::testing::Test {
protected:
    static constexpr int kW = 160, kH = 120;

    void SetUp() override {
        if (std::string why = openOffscreen(window, renderer, kW, kH); !why.empty()) GTEST_SKIP() << why;
        list.camera.skyTop = {0, 0, 0, 0};
        list.camera.clear = {0, 0, 0, 1};
    }
    void TearDown() override {
        renderer.shutdown();
        window.close();
    }

    const FrameStats& draw() { return renderer.render(list, window.width(), window.height()); }

    // RGB of the pixel at (x, y) in 0..1 of the frame, top-left origin.
    std::array<int, 3> pixelAt(const std::vector<std::uint8_t>& px, float x, float y) const {
        int ix = std::min(static_cast<int>(x * window.width()), window.width() - 1);
        int iy = std::min(static_cast<int>(y * window.height()), window.height() - 1);
        const std::uint8_t* p = &px[(static_cast<std::size_t>(iy) * window.width() + ix) * 4];
        return {p[0], p[1], p[2]};
    }
    bool isBlack(const std::vector<std::uint8_t>& px, float x, float y) const {
        auto c = pixelAt(px, x, y);
        return c[0] < 8 && c[1] < 8 && c[2] < 8;
    }

    Window window;
    Renderer renderer;
    DrawList list;
};

} // namespace ebtest
