// The final mix: many loud sounds at once duck under full scale instead of
// clipping, measured on what the mixer really writes out.
#include "platform/audio/audio.hpp"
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

// Sets an environment variable for the life of the object, then puts the old value back, or unsets
// the variable if there was none. The optional keeps an empty old value apart from a missing one.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name) {
        // Copied into a string before setenv, which may invalidate the pointer getenv returned.
        if (const char* old = std::getenv(name)) old_ = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (old_)
            setenv(name_, old_->c_str(), 1);
        else
            unsetenv(name_);
    }
    // A copy would restore the variable a second time when it ended, possibly over a newer value.
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    // Only the pointer is kept, so the name must outlive the object; the string literals used here
    // do.
    const char* name_;
    std::optional<std::string> old_;
};

} // namespace

TEST(MixLimiterTest, HoldsTheCeilingAndRecoversAfterwards) {
    MixLimiter limiter;
    // At this rate a frame is one millisecond, so the 2000 frames are two seconds and the loud
    // part runs from 500 to 600 ms.
    const int rate = 1000;
    std::vector<float> s(2 * 2000);
    for (int i = 0; i < 2000; ++i) {
        float level = (i >= 500 && i < 600) ? 3.0f : 0.25f; // a stack of sounds for a tenth of a second
        // The sign flips each frame, so the absolute value of any input sample is exactly its
        // level and single samples can be compared below.
        s[2 * i] = s[2 * i + 1] = level * ((i % 2) ? 1.0f : -1.0f);
    }
    limiter.process(s.data(), 2000, 2, rate);
    float peak = 0;
    for (float v : s)
        peak = std::max(peak, std::abs(v));
    EXPECT_LE(peak, limiter.ceiling + 1e-6f);
    EXPECT_NEAR(std::abs(s[2 * 550]), limiter.ceiling, 1e-3f) << "the loud part is held at the ceiling";
    EXPECT_FLOAT_EQ(std::abs(s[2 * 400]), 0.25f) << "quiet sound before it is untouched";
    // The last frame comes 1.4 seconds after the loud part, by which time the gain must be back to
    // within a thousandth of the input level.
    EXPECT_NEAR(std::abs(s[2 * 1999]), 0.25f, 1e-3f) << "the level comes back";
}

// Plays what `start` starts on a mixer writing to a file; the device's raw float samples.
template <class Start> std::vector<float> capturedMix(const std::filesystem::path& dir, Start start) {
    const auto capture = dir / "mix.raw";
    {
        // The variables must be set before init() opens the device. Declared ahead of the audio
        // system, the guards are destroyed after it.
        ScopedEnv driver("SDL_AUDIODRIVER", "disk");
        ScopedEnv file("SDL_DISKAUDIOFILE", capture.string());
        ScopedEnv delay("SDL_DISKAUDIODELAY", "1");
        AudioSystem audio;
        audio.init();
        // An empty result makes the callers' size assertions fail.
        if (!audio.live()) return {};
        audio.setRoot(dir);
        // Holds whatever the callback returns, so the players live through the delay. Declared
        // after audio, they are also destroyed before it.
        auto players = start(audio);
        // The disk driver waits only a millisecond between writes, so the capture can hold more
        // sound than the 150 ms spent here.
        SDL_Delay(150);
        audio.shutdown();
    }
    // Opened at the end so that tellg gives the size in bytes.
    std::ifstream in(capture, std::ios::binary | std::ios::ate);
    auto bytes = static_cast<std::size_t>(in.tellg());
    in.seekg(0);
    std::vector<float> mix(bytes / sizeof(float), 0.0f);
    in.read(reinterpret_cast<char*>(mix.data()), static_cast<std::streamsize>(mix.size() * sizeof(float)));
    return mix;
}

TEST(MixTest, AClipOfAnotherRateAndChannelsKeepsItsLengthAndLoudness) {
    const auto dir = std::filesystem::temp_directory_path() / ("eb_mix_rate_" + std::to_string(::getpid()));
    // A tenth of a second at 44.1 kHz mono, 441 Hz at half scale; the device runs 48 kHz stereo.
    const float amplitude = 16384;
    // The fourth argument is the phase step in radians per sample: 441 Hz at 44100 Hz is a hundred
    // samples a period.
    test::writeWav(dir / "Sounds" / "tone.wav", 0.1f, amplitude, 2 * 3.14159265f * 441 / 44100, 44100);
    float seconds = 0;
    auto mix = capturedMix(dir, [&](AudioSystem& audio) {
        auto p = std::make_unique<AudioPlayer>(audio);
        p->setClip(audio.loadClip("Sounds/tone"));
        if (p->clip()) seconds = p->clip()->seconds;
        p->play();
        return p;
    });
    std::filesystem::remove_all(dir);
    ASSERT_GT(mix.size(), 2 * 48000u / 10) << "the mix was captured";
    EXPECT_NEAR(seconds, 0.1f, 0.002f);
    // Where the tone is heard, both sides alike.
    std::size_t first = mix.size(), last = 0;
    double sum = 0;
    for (std::size_t i = 0; i + 1 < mix.size(); i += 2) {
        EXPECT_FLOAT_EQ(mix[i], mix[i + 1]);
        // Skips silence and also samples near a zero crossing inside the tone. That is harmless,
        // as the sum below runs over everything from first to last.
        if (std::abs(mix[i]) < 1e-3f) continue;
        first = std::min(first, i / 2);
        last = i / 2;
    }
    // If nothing was heard, first is still the mix size and last is 0, so this fails before the
    // range is used.
    ASSERT_LT(first, last);
    for (std::size_t f = first; f <= last; ++f)
        sum += static_cast<double>(mix[2 * f]) * mix[2 * f];
    const double heard = static_cast<double>(last - first + 1) / 48000.0;
    // The clip's 4410 samples played at 48 kHz without conversion would last 0.092 seconds,
    // outside the tolerance.
    EXPECT_NEAR(heard, 0.1, 0.002) << "played at its own speed";
    // The root mean square of a sine is its peak over the square root of two: 0.5 gives about
    // 0.354.
    EXPECT_NEAR(std::sqrt(sum / static_cast<double>(last - first + 1)), amplitude / 32768 / std::sqrt(2.0),
                0.01)
        << "as loud as it was written";
}

TEST(MixTest, ManyLoudSoundsAtOnceNeverClipTheCapturedOutput) {
    const auto dir = std::filesystem::temp_directory_path() / ("eb_mix_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // Near full scale, 440 Hz.
    test::writeWav(dir / "Sounds" / "loud.wav", 1.0f, 32000, 2 * 3.14159265f * 440 / 48000, 48000);
    // Each sound peaks at 32000 / 32768, about 0.98, so eight in step would add up to about 7.8
    // without the limiter.
    auto mix = capturedMix(dir, [](AudioSystem& audio) {
        std::vector<std::unique_ptr<AudioPlayer>> players;
        for (int i = 0; i < 8; ++i) {
            players.push_back(std::make_unique<AudioPlayer>(audio));
            players.back()->setClip(audio.loadClip("Sounds/loud"));
            players.back()->setLoop(true);
            players.back()->play();
        }
        return players;
    });
    std::filesystem::remove_all(dir);
    ASSERT_GT(mix.size(), 48000u) << "at least half a second of mix";
    float peak = 0;
    int clipped = 0;
    for (float v : mix) {
        peak = std::max(peak, std::abs(v));
        clipped += std::abs(v) >= 0.999f;
    }
    EXPECT_EQ(clipped, 0);
    // The lower bound keeps the test from passing on silence or on a mix turned down too far.
    EXPECT_GT(peak, 0.8f) << "eight full-scale sounds are loud, only held";
    EXPECT_LE(peak, MixLimiter{}.ceiling + 1e-4f);
}

} // namespace eb
