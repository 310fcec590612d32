// Draws a test course for 60 frames and writes a screenshot of the last one.
//   eb-present-demo [screenshot.png] [--frames N] [--window]
// Without a display (or without --window) it uses SDL's offscreen driver.
#include "platform/core/log.hpp"
#include "platform/render/renderer.hpp"
#include "platform/sdl/demo/sample_frame.hpp"
#include "platform/sdl/window.hpp"
#include "platform/ui/picture.hpp"

#include <SDL.h>
#include <SDL_image.h>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

using namespace eb;

namespace {

// Saved as PNG and loaded back through the picture store, like shipped pictures.
Picture viaFile(PictureStore& store, const std::filesystem::path& root, const char* name, int size,
                std::vector<std::uint8_t> rgba) {
    // The surface borrows the pixels of `rgba` instead of copying them, so the vector must stay
    // alive until the surface is freed; as a by-value parameter it does. A row is size * 4 bytes,
    // 256 for a 64 pixel picture.
    SDL_Surface* s =
        SDL_CreateRGBSurfaceWithFormatFrom(rgba.data(), size, size, 32, size * 4, SDL_PIXELFORMAT_RGBA32);
    // IMG_SavePNG does not create folders, so this has to come first. An existing folder is left
    // as it is.
    std::filesystem::create_directories(root / "Sprites");
    IMG_SavePNG(s, (root / "Sprites" / (std::string(name) + ".png")).string().c_str());
    SDL_FreeSurface(s);
    return store.load(std::string("Sprites/") + name);
}

} // namespace

int main(int argc, char** argv) {
    std::filesystem::path out = "present-demo.png";
    int frames = 60;
    bool windowed = false;
    for (int i = 1; i < argc; ++i) {
        // The value is taken only when another argument follows. Zero, a negative number or text
        // that is no number gives 1 frame.
        if (!std::strcmp(argv[i], "--frames") && i + 1 < argc)
            frames = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--window"))
            windowed = true;
        else
            out = argv[i];
    }
    // SDL reads this variable when video starts, so it must be set before window.open(). A driver
    // the caller has already chosen is kept.
    if (!windowed && !std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);

    Window window;
    std::string err;
    WindowConfig cfg;
    cfg.title = "Emberball presentation demo";
    cfg.vsync = windowed;
    if (!window.open(cfg, &err)) {
        log::error("Demo: " + err);
        return 1;
    }
    Renderer renderer;
    if (!renderer.init(window.gles(), &err)) return 1;

    // The store's root is also the folder viaFile() writes below, which is how "Sprites/Gem" finds
    // the PNG just saved.
    std::filesystem::path sprites = std::filesystem::temp_directory_path() / "eb-present-demo";
    PictureStore pictures(sprites);
    SampleFrame sample(viaFile(pictures, sprites, "Gem", 64, SampleFrame::gemPixels(64)),
                       viaFile(pictures, sprites, "Circle", 128, SampleFrame::discPixels(128)));

    DrawList d;
    for (int f = 0; f < frames; ++f) {
        WindowEvents ev = window.pollEvents();
        if (ev.quit) break;
        sample.build(f, window.width(), window.height(), d);
        const FrameStats& st = renderer.render(d, window.width(), window.height());
        // Reached only when the loop runs to its last frame: quitting earlier ends the demo
        // without a screenshot.
        if (f + 1 == frames) {
            window.requestScreenshot(out);
            log::info("Last frame: " + std::to_string(st.drawCalls) + " draw calls, " +
                      std::to_string(st.opaqueInstances + st.transparentInstances) + " meshes, " +
                      std::to_string(st.particles) + " particles, " + std::to_string(st.uiElements) +
                      " UI quads");
        }
        window.present();
    }
    // Released while `window` is still open, since GL objects can only be deleted with their
    // context alive.
    renderer.shutdown();
    return 0;
}
