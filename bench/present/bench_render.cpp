// One finished frame of the sample level the demo shows (course, ball, five
// particle effects, a full HUD), at 1280x720.
#include "platform/core/log.hpp"
#include "platform/render/renderer.hpp"
#include "platform/sdl/demo/sample_frame.hpp"
#include "platform/sdl/window.hpp"

#include "bench/frame_counts.hpp"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

using namespace eb;

void BM_RenderFrame(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    log::setLevel(LogLevel::Warning);
    Window window;
    WindowConfig cfg;
    cfg.vsync = false;
    cfg.finishFrames = true;
    std::string err;
    if (!window.open(cfg, &err)) {
        state.SkipWithError(("no GL context: " + err).c_str());
        return;
    }
    Renderer renderer;
    if (!renderer.init(window.gles(), &err)) {
        state.SkipWithError(err.c_str());
        return;
    }
    // The HUD's texts in the game's own font, as the bare program draws them.
    renderer.text().setFont(std::filesystem::path(EB_SOURCE_DIR) / "content/fonts/DejaVuSans-Bold.ttf");
    SampleFrame sample;
    DrawList d;
    int frame = 0;
    auto step = [&] {
        window.pollEvents();
        sample.build(frame, window.width(), window.height(), d);
        renderer.render(d, window.width(), window.height());
        window.present();
        ++frame;
    };
    for (int i = 0; i < 60; ++i)
        step(); // emitters full, texts cached
    // Counts are means over the timed frames: the view moves, and the bare
    // program's figures are taken the same way.
    eb_bench::FrameCounts counts;
    for (auto _ : state) {
        step();
        const FrameStats& st = renderer.stats();
        counts.add(st.drawCalls, st.opaqueInstances + st.transparentInstances, st.triangles, st.particles,
                   st.uiElements);
    }
    counts.report(state);
    renderer.shutdown();
}
BENCHMARK(BM_RenderFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

} // namespace
