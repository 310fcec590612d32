// How much of each level's recorded win the ball spends on fire: the share of
// frames with the fever flag set, per level ("L1" ... "L39") and the largest.
//   build/release/emberball-bench --benchmark_filter=FeverShare
#include "app/replay.hpp"
#include "app/session.hpp"
#include "game/hazards/Fever.hpp"
#include "platform/core/files.hpp"
#include "platform/core/log.hpp"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

// The counters are the result here and the time is secondary. One pass replays all 39 levels, and
// a replay that cannot be read or a session that fails to start abandons the whole benchmark.
static void BM_FeverShareOfTheRecordedWins(benchmark::State& state) {
    const fs::path root = EB_SOURCE_DIR;
    const fs::path data = fs::temp_directory_path() / ("eb_bench_fever_" + std::to_string(::getpid()));
    eb::log::setLevel(eb::LogLevel::Off);
    for (auto _ : state) {
        double most = 0;
        for (int n = 1; n <= 39; ++n) {
            char file[32];
            std::snprintf(file, sizeof file, "level%d.replay", n);
            auto text = eb::readFile(root / "tests/replays" / file);
            Replay r;
            std::string error;
            if (!text || !Replay::parse(*text, r, error)) {
                state.SkipWithError(file);
                return;
            }
            fs::remove_all(data);
            fs::create_directories(data);
            int code = 0;
            // Each level has a capture of its own, since a completion line left from the level
            // before would end the next loop before its first frame.
            eb::log::startCapture();
            auto session = Session::start({root / "content", data, r.seed, r.scene}, error, code);
            if (!session) {
                eb::log::stopCapture();
                state.SkipWithError(error.c_str());
                return;
            }
            long long burning = 0, played = 0;
            // Stops at the first completion message, so recorded frames after the win do not
            // dilute the share.
            for (long long f = 1; f <= r.frames && eb::log::count("The Level is Completed") == 0; ++f) {
                if (r.presses.count(f)) session->engine().input().pointerPressed = true;
                session->engine().frame(static_cast<float>(r.dt));
                ++played;
                // The flag is static, not part of the session, and is read after the frame has
                // updated it. With 300 burning frames out of 1200 played the share is 0.25.
                burning += FeverActivator::setFeveractive;
            }
            eb::log::stopCapture();
            // A replay with no frames gives a share of 0 instead of dividing zero by zero.
            const double share = played ? static_cast<double>(burning) / static_cast<double>(played) : 0;
            char name[8];
            std::snprintf(name, sizeof name, "L%d", n);
            state.counters[name] = share;
            most = std::max(most, share);
        }
        state.counters["most"] = most;
    }
    fs::remove_all(data);
}
// Counters are assigned, not summed, so a second pass would only overwrite them.
BENCHMARK(BM_FeverShareOfTheRecordedWins)->Iterations(1)->Unit(benchmark::kSecond);
