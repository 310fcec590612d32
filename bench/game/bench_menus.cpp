// "MainMenuW1" read from its JSON file, built and run for its first frame,
// headless, in a running game (templates already cached, as after the
// first menu).
#include "app/session.hpp"
#include "platform/core/log.hpp"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

static void BM_MenuSceneLoad(benchmark::State& state) {
    fs::path root = EB_SOURCE_DIR;
    fs::path data = fs::temp_directory_path() / ("eb_bench_menu_" + std::to_string(::getpid()));
    fs::remove_all(data);
    fs::create_directories(data);
    eb::log::setLevel(eb::LogLevel::Off);
    std::string error;
    int code = 0;
    auto session = Session::start({root / "content", data, 1, "Start"}, error, code);
    if (!session) {
        state.SkipWithError(error.c_str());
        return;
    }
    for (auto _ : state) {
        if (!session->engine().loadSceneNow("MainMenuW1")) {
            state.SkipWithError("MainMenuW1 did not load");
            break;
        }
        session->engine().frame(1.0f / 60);
    }
    session.reset();
    fs::remove_all(data);
}
BENCHMARK(BM_MenuSceneLoad)->Unit(benchmark::kMillisecond);
