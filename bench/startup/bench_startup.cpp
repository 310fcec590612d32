// Start to first presented frame: the game on "Level 1" and the bare GL
// program, run in turn as whole processes. Each time is taken from just
// before the fork to the moment the program's "first frame presented" line
// arrives; the line's own figure (counted by the program) is kept too.
//
//   build/release/emberball-bench --benchmark_filter='BM_FirstFrame/x11:0'
//   xvfb-run -a build/release/emberball-bench --benchmark_filter='BM_FirstFrame/x11:1'
//
// EB_STARTUP_GAME=/path/to/emberball times another build of the game (an
// older one, say) against the same bare program.
#include "tests/support/temp_dir.hpp"

#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <poll.h>
#include <pty.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Start {
    double ms = 0;  // fork to the line, seen from outside
    double own = 0; // what the program said
};

// Runs the program on a terminal (so its output comes line by line) until it
// ends; the time its first-frame line arrived, or nothing when it never did.
std::optional<Start> firstFrame(const std::vector<std::string>& args, const char* videoDriver) {
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int master = -1;
    auto t0 = Clock::now();
    pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid < 0) return std::nullopt;
    if (pid == 0) {
        setenv("SDL_VIDEODRIVER", videoDriver, 1);
        execv(argv[0], argv.data());
        _exit(127);
    }
    std::optional<Start> got;
    std::string text;
    char buf[4096];
    for (;;) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 20000) <= 0) break; // a hung program is given up on
        ssize_t n = read(master, buf, sizeof buf);
        if (n <= 0) break; // the terminal closes when the program ends
        text.append(buf, static_cast<std::size_t>(n));
        if (got) continue;
        // The game says "First", the bare program "first".
        auto at = text.find("irst frame presented after ");
        if (at == std::string::npos || text.find('\n', at) == std::string::npos) continue;
        got = Start{std::chrono::duration<double, std::milli>(Clock::now() - t0).count(),
                    std::strtod(text.c_str() + at + 27, nullptr)};
    }
    close(master);
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    return got;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Args: video driver (0 offscreen, 1 x11), data folder (0 fresh each run, 1 kept).
void BM_FirstFrame(benchmark::State& state) {
    const bool x11 = state.range(0) == 1, kept = state.range(1) == 1;
    const char* driver = x11 ? "x11" : "offscreen";
    if (x11 && !std::getenv("DISPLAY")) {
        state.SkipWithError("no DISPLAY (run under xvfb-run)");
        return;
    }
    const char* other = std::getenv("EB_STARTUP_GAME");
    const std::string game = other && *other ? other : EB_STARTUP_GAME;
    ebtest::TempDir data("first_frame");
    std::vector<std::string> gameArgs = {game, "--scene", "Level 1", "--frames", "1", "--data-dir", ""};
    int run = 0;
    auto runGame = [&] {
        // A fresh folder is a first start: no stored preferences, no shader binaries.
        gameArgs.back() = (data / (kept ? "kept" : "run" + std::to_string(run++))).string();
        return firstFrame(gameArgs, driver);
    };
    const std::vector<std::string> bareArgs = {EB_STARTUP_BARE, "--frames", "1"};
    // One of each first, so the disk cache and a kept folder are as on a usual start.
    if (!runGame() || !firstFrame(bareArgs, driver)) {
        state.SkipWithError("a program did not present a frame");
        return;
    }
    std::vector<double> gameMs, bareMs, gameOwn, bareOwn;
    for (auto _ : state) {
        auto g = runGame();
        auto b = firstFrame(bareArgs, driver);
        if (!g || !b) {
            state.SkipWithError("a program did not present a frame");
            return;
        }
        gameMs.push_back(g->ms);
        bareMs.push_back(b->ms);
        gameOwn.push_back(g->own);
        bareOwn.push_back(b->own);
        state.SetIterationTime(g->ms / 1000.0);
    }
    double gm = median(gameMs), bm = median(bareMs);
    state.counters["game_ms"] = gm;
    state.counters["bare_ms"] = bm;
    state.counters["ratio"] = bm > 0 ? gm / bm : 0;
    state.counters["game_own_ms"] = median(gameOwn);
    state.counters["bare_own_ms"] = median(bareOwn);
}
BENCHMARK(BM_FirstFrame)
    ->ArgNames({"x11", "kept"})
    ->Args({0, 1})
    ->Args({0, 0})
    ->Args({1, 1})
    ->Args({1, 0})
    ->Iterations(15)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
