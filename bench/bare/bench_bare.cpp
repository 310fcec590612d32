// The bare program's frame, timed beside BM_RenderFrame in the same run.
#include "bench/bare/bare.hpp"

#include <benchmark/benchmark.h>
#include <cstdlib>

namespace {

void BM_BareRenderFrame(benchmark::State& state) {
    // The final 0 keeps a driver already chosen in the environment. It must be set before open,
    // because SDL reads it when video starts.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    bare::Program program;
    std::string err;
    if (!program.open({}, err)) {
        state.SkipWithError(("no GL context: " + err).c_str());
        return;
    }
    // Warm-up and timed frames share this counter, so timing continues at frame 60 instead of
    // replaying the opening.
    int frame = 0;
    for (int i = 0; i < 60; ++i)
        program.frame(frame++); // as BM_RenderFrame warms up
    for (auto _ : state)
        program.frame(frame++);
    const bare::Counts& c = program.counts();
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["draws"] = c.draws;
    state.counters["meshes"] = c.meshes;
    state.counters["triangles"] = c.triangles;
    state.counters["particles"] = c.particles;
    state.counters["ui"] = c.hudQuads;
}
// Real time makes kIsRate divide by wall time, so waiting outside the CPU counts too.
BENCHMARK(BM_BareRenderFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

} // namespace
