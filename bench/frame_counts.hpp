#pragma once
// What a frame benchmark drew, as means over its timed frames: the view
// moves, so the game's and the bare program's figures are taken alike.
#include <benchmark/benchmark.h>
#include <utility>

namespace eb_bench {

struct FrameCounts {
    double draws = 0, meshes = 0, triangles = 0, particles = 0, ui = 0;

    void add(int drawCalls, int meshCount, int triangleCount, int particleCount, int uiCount) {
        draws += drawCalls;
        meshes += meshCount;
        triangles += triangleCount;
        particles += particleCount;
        ui += uiCount;
    }
    void report(benchmark::State& state) const {
        state.counters["fps"] =
            benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
        for (auto [name, sum] : {std::pair{"draws", draws},
                                 {"meshes", meshes},
                                 {"triangles", triangles},
                                 {"particles", particles},
                                 {"ui", ui}})
            state.counters[name] = benchmark::Counter(sum, benchmark::Counter::kAvgIterations);
    }
};

} // namespace eb_bench
