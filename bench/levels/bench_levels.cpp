// The 39 levels back to back, headless, each from a fresh data folder with its
// committed winning presses: frames per second over the whole set.
#include "app/replay.hpp"
#include "app/session.hpp"
#include "platform/core/files.hpp"
#include "platform/core/log.hpp"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

// One iteration is the whole set, so the reported time covers 39 loads and playthroughs, not a
// single level.
static void BM_AllLevelsHeadless(benchmark::State& state) {
    fs::path root = EB_SOURCE_DIR;
    std::vector<Replay> replays;
    // All replays are read and parsed before the timing starts, which keeps file reading and
    // parsing out of the figure. A single missing one skips the benchmark, as the total would no
    // longer be for the full set.
    for (int n = 1; n <= 39; ++n) {
        auto text = eb::readFile(root / "tests/replays" / ("level" + std::to_string(n) + ".replay"));
        Replay r;
        std::string error;
        if (!text || !Replay::parse(*text, r, error)) {
            state.SkipWithError(("no replay of Level " + std::to_string(n)).c_str());
            return;
        }
        replays.push_back(std::move(r));
    }
    fs::path data = fs::temp_directory_path() / ("eb_bench_levels_" + std::to_string(::getpid()));
    eb::log::setLevel(eb::LogLevel::Off);
    long long frames = 0;
    for (auto _ : state) {
        for (auto& r : replays) {
            // Paused for every level, not once per iteration, because each level needs its own
            // empty folder.
            state.PauseTiming();
            fs::remove_all(data);
            fs::create_directories(data);
            state.ResumeTiming();
            std::string error;
            int code = 0;
            auto session = Session::start({root / "content", data, r.seed, r.scene}, error, code);
            if (!session) {
                state.SkipWithError(error.c_str());
                return;
            }
            // Plays the full recorded length without looking for the win, so the number of frames
            // is the same in each iteration.
            for (long long f = 1; f <= r.frames; ++f) {
                if (r.presses.count(f)) session->engine().input().pointerPressed = true;
                session->engine().frame(static_cast<float>(r.dt));
            }
            // Summed over levels and iterations: 39 replays of 1000 frames would add 39,000 per
            // iteration.
            frames += r.frames;
        }
    }
    fs::remove_all(data);
    state.counters["fps"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AllLevelsHeadless)->Unit(benchmark::kMillisecond);
