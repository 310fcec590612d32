// A music track streamed by the game's mixer repeats without a gap or a jump
// at its loop point, heard on the captured output.
#include "platform/audio/audio.hpp"
#include "tools/music/audio.hpp"

#include <SDL.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <unistd.h>

namespace {

void setEnv(const char* name, const std::string& value) {
    setenv(name, value.c_str(), 1);
}

} // namespace

TEST(GameLoopTest, StreamedOggRepeatsSeamlessly) {
    namespace fs = std::filesystem;
    const auto dir = fs::temp_directory_path() / ("eb_loop_" + std::to_string(::getpid()));
    fs::create_directories(dir / "Music");
    // Half a second holding exactly 500 periods: seamless by construction.
    eb::music::Stereo tone;
    for (int i = 0; i < 24000; ++i) {
        auto v = static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * 1000.0 * i / 48000.0));
        tone.samples.push_back(v);
        tone.samples.push_back(v);
    }
    ASSERT_EQ(eb::music::writeVorbis(dir / "Music" / "tone.ogg", tone, 0.5f, 1), "");

    const char* keep = std::getenv("SDL_AUDIODRIVER");
    const std::string before = keep ? keep : "";
    setEnv("SDL_AUDIODRIVER", "disk");
    setEnv("SDL_DISKAUDIOFILE", (dir / "mix.raw").string());
    setEnv("SDL_DISKAUDIODELAY", "1");
    {
        eb::AudioSystem audio;
        audio.init();
        ASSERT_TRUE(audio.live());
        audio.setRoot(dir);
        eb::AudioPlayer music(audio, eb::AudioGroup::Music);
        music.setClip(audio.loadClip("Music/tone", true));
        music.setLoop(true);
        music.play();
        SDL_Delay(150);
        audio.shutdown();
    }
    if (keep)
        setEnv("SDL_AUDIODRIVER", before);
    else
        unsetenv("SDL_AUDIODRIVER");
    unsetenv("SDL_DISKAUDIOFILE");
    unsetenv("SDL_DISKAUDIODELAY");

    std::ifstream in(dir / "mix.raw", std::ios::binary | std::ios::ate);
    auto bytes = static_cast<std::size_t>(in.tellg());
    in.seekg(0);
    std::vector<float> mix(bytes / sizeof(float));
    in.read(reinterpret_cast<char*>(mix.data()), static_cast<std::streamsize>(bytes));
    fs::remove_all(dir);

    // The stretch from the first sound to the last, left channel.
    std::size_t first = 0, last = mix.size();
    while (first < mix.size() && mix[first] == 0)
        first += 2;
    while (last > first + 2 && mix[last - 2] == 0)
        last -= 2;
    ASSERT_GT(last - first, 2u * 24000 * 3) << "at least three passes of the loop";
    // A sine steps at most amplitude * 2 pi f / rate between samples.
    const double step = 0.5 * 2 * std::numbers::pi * 1000.0 / 48000.0;
    double worst = 0;
    int silent = 0, longestSilence = 0;
    for (std::size_t i = first + 2; i < last; i += 2) {
        worst = std::max(worst, static_cast<double>(std::abs(mix[i] - mix[i - 2])));
        silent = std::abs(mix[i]) < 1e-4f ? silent + 1 : 0;
        longestSilence = std::max(longestSilence, silent);
    }
    EXPECT_LT(worst, 1.3 * step) << "a jump in the sound";
    EXPECT_LT(longestSilence, 3) << "a gap at the loop point";
}
