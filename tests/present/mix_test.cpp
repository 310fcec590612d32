// The final mix: many loud sounds at once duck under full scale instead of
// clipping, measured on what the mixer really writes out.
#include "platform/present/audio.hpp"
#include "tests/present/wav.hpp"

#include <SDL.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

namespace eb {
namespace {

class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

} // namespace

TEST(MixLimiterTest, HoldsTheCeilingAndRecoversAfterwards) {
    MixLimiter limiter;
    const int rate = 1000;
    std::vector<float> s(2 * 2000);
    for (int i = 0; i < 2000; ++i) {
        float level = (i >= 500 && i < 600) ? 3.0f : 0.25f; // a stack of sounds for a tenth of a second
        s[2 * i] = s[2 * i + 1] = level * ((i % 2) ? 1.0f : -1.0f);
    }
    limiter.process(s.data(), 2000, 2, rate);
    float peak = 0;
    for (float v : s)
        peak = std::max(peak, std::abs(v));
    EXPECT_LE(peak, limiter.ceiling + 1e-6f);
    EXPECT_NEAR(std::abs(s[2 * 550]), limiter.ceiling, 1e-3f) << "the loud part is held at the ceiling";
    EXPECT_FLOAT_EQ(std::abs(s[2 * 400]), 0.25f) << "quiet sound before it is untouched";
    EXPECT_NEAR(std::abs(s[2 * 1999]), 0.25f, 1e-3f) << "the level comes back";
}

TEST(MixTest, ManyLoudSoundsAtOnceNeverClipTheCapturedOutput) {
    const auto dir = std::filesystem::temp_directory_path() / ("eb_mix_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // Near full scale, 440 Hz.
    test::writeWav(dir / "Sounds" / "loud.wav", 1.0f, 32000, 2 * 3.14159265f * 440 / 48000, 48000);
    const auto capture = dir / "mix.raw";
    {
        ScopedEnv driver("SDL_AUDIODRIVER", "disk");
        ScopedEnv file("SDL_DISKAUDIOFILE", capture.string());
        ScopedEnv delay("SDL_DISKAUDIODELAY", "1");
        AudioSystem audio;
        audio.init();
        ASSERT_TRUE(audio.live());
        audio.setRoot(dir);
        std::vector<std::unique_ptr<AudioPlayer>> players;
        for (int i = 0; i < 8; ++i) {
            players.push_back(std::make_unique<AudioPlayer>(audio));
            players.back()->setClip(audio.loadClip("Sounds/loud"));
            players.back()->setLoop(true);
            players.back()->play();
        }
        SDL_Delay(150);
        audio.shutdown();
    }
    // The capture holds the device's raw float samples.
    std::ifstream in(capture, std::ios::binary | std::ios::ate);
    auto bytes = static_cast<std::size_t>(in.tellg());
    in.seekg(0);
    std::vector<float> mix(bytes / sizeof(float), 0.0f);
    in.read(reinterpret_cast<char*>(mix.data()), static_cast<std::streamsize>(mix.size() * sizeof(float)));
    std::filesystem::remove_all(dir);
    ASSERT_GT(mix.size(), 48000u) << "at least half a second of mix";
    float peak = 0;
    int clipped = 0;
    for (float v : mix) {
        peak = std::max(peak, std::abs(v));
        clipped += std::abs(v) >= 0.999f;
    }
    EXPECT_EQ(clipped, 0);
    EXPECT_GT(peak, 0.8f) << "eight full-scale sounds are loud, only held";
    EXPECT_LE(peak, MixLimiter{}.ceiling + 1e-4f);
}

} // namespace eb
