// What the first use of an asset costs on the main thread or before it is seen:
// a sound's first play (read and converted to the mixer's 48 kHz float
// stereo on the spot) and a house ad's picture decoded when the ad is shown.
#include "platform/audio/audio.hpp"
#include "platform/ui/picture.hpp"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>

namespace {
const std::filesystem::path kContent = std::filesystem::path(EB_SOURCE_DIR) / "content";
}

// The level's longest effect, 2 s: its first play, with the loading of it.
static void BM_ClipFirstPlay(benchmark::State& state) {
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    for (auto _ : state) {
        state.PauseTiming();
        auto audio = std::make_unique<eb::AudioSystem>();
        audio->init();
        audio->setRoot(kContent);
        eb::AudioPlayer player(*audio);
        state.ResumeTiming();
        player.setClip(audio->loadClip("Sounds/goal"));
        player.play();
        benchmark::DoNotOptimize(player.isPlaying());
        state.PauseTiming();
        player.stop();
        audio.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ClipFirstPlay)->Unit(benchmark::kMillisecond);

// A 1280x720 house ad, decoded on a worker from its show; the ad's time waits for it.
static void BM_HouseAdDecode(benchmark::State& state) {
    for (auto _ : state) {
        std::string why;
        eb::Picture p = eb::decodePicture(kContent / "ads/house_balls.png", "ads/house_balls.png", why);
        benchmark::DoNotOptimize(p);
    }
}
BENCHMARK(BM_HouseAdDecode)->Unit(benchmark::kMillisecond);
