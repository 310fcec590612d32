// "Level 1" simulated headless from load to goal with its recorded presses.
#include "app/replay.hpp"
#include "app/session.hpp"
#include "platform/core/files.hpp"
#include "platform/core/log.hpp"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

static void BM_Level1Headless(benchmark::State& state) {
    fs::path root = EB_SOURCE_DIR;
    auto text = eb::readFile(root / "tests/replays/level1.replay");
    Replay r;
    std::string error;
    if (!text || !Replay::parse(*text, r, error)) {
        state.SkipWithError("no replay");
        return;
    }
    // The process id keeps two benchmark runs at the same time from wiping each other's folder.
    fs::path data = fs::temp_directory_path() / ("eb_bench_level_" + std::to_string(::getpid()));
    eb::log::setLevel(eb::LogLevel::Off);
    long long frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Each iteration needs an empty folder, or progress saved by the one before could alter
        // the replay. The wiping itself is not timed.
        fs::remove_all(data);
        fs::create_directories(data);
        state.ResumeTiming();
        int code = 0;
        // Loading counts towards the time, and so does the session's destruction at the end of the
        // loop body, which comes before the next wipe of its folder.
        auto session = Session::start({root / "content", data, r.seed, r.scene}, error, code);
        if (!session) {
            state.SkipWithError(error.c_str());
            break;
        }
        for (long long f = 1; f <= r.frames; ++f) {
            // The press is set before frame() runs so that this same frame can read it.
            if (r.presses.count(f)) session->engine().input().pointerPressed = true;
            session->engine().frame(static_cast<float>(r.dt));
        }
        frames += r.frames;
    }
    fs::remove_all(data);
    state.counters["fps"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Level1Headless)->Unit(benchmark::kMillisecond);
