// The bare program's frame, timed beside BM_RenderFrame in the same run.
#include "bench/bare/bare.hpp"
#include "bench/frame_counts.hpp"

#include <benchmark/benchmark.h>
#include <cstdlib>

namespace {

void BM_BareRenderFrame(benchmark::State& state) {
    // The 0 leaves a driver already set in the environment alone, and the variable has to be in
    // place before open() creates the window.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    bare::Program program;
    std::string err;
    if (!program.open({}, err)) {
        state.SkipWithError(("no GL context: " + err).c_str());
        return;
    }
    int frame = 0;
    for (int i = 0; i < 60; ++i)
        program.frame(frame++); // as BM_RenderFrame warms up
    // Filled only from timed frames, so the warm-up stays out of the means; frame numbers run on
    // from it, making 60 the first timed one.
    eb_bench::FrameCounts counts;
    for (auto _ : state) {
        program.frame(frame++);
        const bare::Counts& c = program.counts();
        counts.add(c.draws, c.meshes, c.triangles, c.particles, c.hudQuads);
    }
    counts.report(state);
}
BENCHMARK(BM_BareRenderFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

} // namespace
