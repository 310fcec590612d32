// One finished frame of the sample level the demo shows (course, ball, five
// particle effects, a full HUD), at 1280x720.
#include "platform/core/log.hpp"
#include "platform/render/renderer.hpp"
#include "platform/sdl/demo/sample_frame.hpp"
#include "platform/sdl/window.hpp"

#include <benchmark/benchmark.h>
#include <cstdlib>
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
    for (auto _ : state)
        step();

    const FrameStats& st = renderer.stats();
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["draws"] = st.drawCalls;
    state.counters["meshes"] = st.opaqueInstances + st.transparentInstances;
    state.counters["triangles"] = st.triangles;
    state.counters["particles"] = st.particles;
    state.counters["ui"] = st.uiElements;
    renderer.shutdown();
}
BENCHMARK(BM_RenderFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

} // namespace
