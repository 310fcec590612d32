// "Level 40 Anim" simulated headless from load to the boss's death with its recorded presses.
#include "app/replay.hpp"
#include "app/session.hpp"
#include "platform/core/files.hpp"
#include "platform/core/log.hpp"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Wipes the data folder before every session, so that nothing saved by an earlier run can change
// how the recorded presses play out. On failure the result is null and `error` holds the reason;
// the exit code is dropped.
std::unique_ptr<Session> start(const Replay& r, const fs::path& data, std::string& error) {
    fs::remove_all(data);
    fs::create_directories(data);
    int code = 0;
    return Session::start({fs::path(EB_SOURCE_DIR) / "content", data, r.seed, r.scene}, error, code);
}

} // namespace

static void BM_BossLevelHeadless(benchmark::State& state) {
    auto text = eb::readFile(fs::path(EB_SOURCE_DIR) / "tests/replays/level40-win.replay");
    Replay r;
    std::string error;
    if (!text || !Replay::parse(*text, r, error)) {
        state.SkipWithError("no replay");
        return;
    }
    fs::path data = fs::temp_directory_path() / ("eb_bench_boss_" + std::to_string(::getpid()));
    eb::log::setLevel(eb::LogLevel::Off);
    // The frame of the killing hit, found once outside the timing.
    long long deathFrame = 0;
    {
        // The captured log is how the loop below learns of the death, so capture has to be running
        // before the session's first frame.
        eb::log::startCapture();
        auto session = start(r, data, error);
        // Frames count from 1, the same numbering the recorded presses are looked up by, which
        // leaves 0 free to mean that no killing frame was found. A session that failed to start
        // also ends up there.
        for (long long f = 1; session && f <= r.frames && !deathFrame; ++f) {
            if (r.presses.count(f)) session->engine().input().pointerPressed = true;
            session->engine().frame(static_cast<float>(r.dt));
            if (eb::log::contains("BOSS IS DEAD")) deathFrame = f;
        }
        eb::log::stopCapture();
    }
    if (!deathFrame) {
        state.SkipWithError("the replay does not kill the boss");
        return;
    }
    long long frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Deleting the last run's files here keeps that cost untimed; start() wipes again inside
        // the timing but finds nothing left.
        fs::remove_all(data);
        state.ResumeTiming();
        auto session = start(r, data, error);
        if (!session) {
            state.SkipWithError(error.c_str());
            break;
        }
        for (long long f = 1; f <= deathFrame; ++f) {
            if (r.presses.count(f)) session->engine().input().pointerPressed = true;
            session->engine().frame(static_cast<float>(r.dt));
        }
        // Only frames up to the killing hit are played and counted: a death at frame 1200 over 5
        // iterations gives 6000 frames, divided by the timed seconds.
        frames += deathFrame;
    }
    fs::remove_all(data);
    state.counters["fps"] = benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BossLevelHeadless)->Unit(benchmark::kMillisecond);
