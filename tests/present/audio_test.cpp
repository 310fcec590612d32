#include "platform/core/log.hpp"
#include "platform/present/audio.hpp"
#include "tests/present/wav.hpp"
#include "tests/support/temp_dir.hpp"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>

namespace eb {
namespace {

class Audio : public ::testing::Test {
protected:
    void SetUp() override {
        // Tests never make noise.
        if (!std::getenv("SDL_AUDIODRIVER")) setenv("SDL_AUDIODRIVER", "dummy", 1);
        std::filesystem::create_directories(root / "Sounds");
        ebtest::writeWav(root / "Sounds" / "loop.wav", 2.0f);
        ebtest::writeWav(root / "Sounds" / "hit.wav", 0.2f);
        log::startCapture();
    }
    void TearDown() override { log::stopCapture(); }
    int warnings() const {
        int n = 0;
        for (const auto& l : log::captured())
            n += l.level == LogLevel::Warning;
        return n;
    }
    ebtest::TempDir tmp{"audio"};
    const std::filesystem::path& root = tmp.path();
};

TEST(AudioLevels, DecibelsToGain) {
    const std::pair<float, float> cases[] = {{0, 1},   {-6.0206f, 0.5f}, {-20, 0.1f},         {6.0206f, 2},
                                             {-80, 0}, {-200, 0},        {-79.9f, 1.0116e-4f}};
    for (auto [db, gain] : cases)
        EXPECT_NEAR(dbToLinear(db), gain, gain * 1e-3f + 1e-7f) << db;
    EXPECT_EQ(dbToLinear(std::nanf("")), 0);
}

TEST_F(Audio, MixerParametersReachTheirGroupOnly) {
    AudioSystem audio;
    audio.init();
    audio.setRoot(root);
    AudioPlayer music(audio, AudioGroup::Music), fx(audio, AudioGroup::Fx);
    music.setClip(audio.loadClip("Sounds/loop"));
    music.setLoop(true);
    music.setVolume(0.5f);
    fx.setClip(audio.loadClip("Sounds/loop.wav"));
    fx.setLoop(true);
    music.play();
    fx.play();
    ASSERT_TRUE(music.isPlaying());
    const float step = 1.0f / 128;
    EXPECT_NEAR(music.outputVolume(), 0.5f, step);

    ASSERT_TRUE(audio.setParameter("MusicVolume", -80));
    EXPECT_EQ(music.outputVolume(), 0.0f) << "-80 dB is silence";
    EXPECT_NEAR(fx.outputVolume(), 1.0f, step);
    EXPECT_EQ(audio.parameter("MusicVolume"), -80.0f);

    audio.setParameter("MusicVolume", -6.0206f);
    EXPECT_NEAR(music.outputVolume(), 0.25f, step);
    audio.setParameter("FxVolume", -200);
    EXPECT_EQ(audio.parameter("FxVolume"), kSilentDb) << "clamped";
    EXPECT_EQ(fx.outputVolume(), 0.0f);

    // A sound started later picks up its group's level too.
    AudioPlayer voice(audio, AudioGroup::Voice);
    audio.exposeParameter("Dialogue", AudioGroup::Voice);
    audio.setParameter("Dialogue", -20);
    voice.setClip(audio.loadClip("Sounds/loop"));
    voice.setLoop(true);
    voice.play();
    EXPECT_NEAR(voice.outputVolume(), 0.1f, step);
    EXPECT_EQ(audio.parameter("VoiceVolume"), -20.0f) << "both names drive the same group";

    EXPECT_FALSE(audio.setParameter("MasterVolume", 0));
    EXPECT_EQ(log::count("Mixer parameter \"MasterVolume\" does not exist"), 1);
}

TEST_F(Audio, PlayRestartsAndOneShotsPlayOverIt) {
    AudioSystem audio;
    audio.init();
    audio.setRoot(root);
    AudioPlayer src(audio);
    src.setClip(audio.loadClip("Sounds/loop"));
    src.setLoop(true);
    src.play();
    src.playOneShot(audio.loadClip("Sounds/hit"));
    src.playOneShot(audio.loadClip("Sounds/hit"), 0.5f);
    EXPECT_TRUE(src.isPlaying()) << "one-shots do not interrupt the assigned clip";
    src.play();
    EXPECT_TRUE(src.isPlaying());
    ASSERT_EQ(audio.played().size(), 4u);
    EXPECT_EQ(audio.played()[0].clip, "Sounds/loop");
    EXPECT_TRUE(audio.played()[0].loop);
    EXPECT_TRUE(audio.played()[1].oneShot);
    EXPECT_EQ(audio.played()[1].clip, "Sounds/hit");
    EXPECT_FALSE(audio.played()[3].oneShot);
    src.stop();
    EXPECT_FALSE(src.isPlaying());
    audio.update(0.016f);
}

// The device opens after the first frame: what was started before it is heard
// then, a sound that already ended on the silent clock is not.
TEST_F(Audio, OpenedLateThePlayingSoundsCarryOnHeard) {
    ebtest::writeWav(root / "Sounds" / "blip.wav", 0.05f);
    AudioSystem audio;
    audio.setRoot(root);
    AudioPlayer music(audio, AudioGroup::Music), fx(audio);
    SoundClip loop = audio.loadClip("Sounds/loop");
    music.setClip(loop);
    music.setLoop(true);
    music.play();
    fx.playOneShot(audio.loadClip("Sounds/hit"));
    fx.playOneShot(audio.loadClip("Sounds/blip"));
    ASSERT_FALSE(audio.live());
    audio.update(0.1f); // the blip is over by now, the hit is not
    EXPECT_EQ(audio.voices(), 2u);
    audio.setParameter("MusicVolume", -6.0206f);

    audio.init();
    ASSERT_TRUE(audio.live());
    EXPECT_EQ(audio.voices(), 2u);
    EXPECT_TRUE(music.isPlaying());
    EXPECT_NEAR(music.outputVolume(), 0.5f, 1.0f / 128) << "levels set before the device apply to it";
    EXPECT_TRUE(loop->chunk) << "a clip handed out before the device carries samples now";
    EXPECT_EQ(audio.played().size(), 3u) << "what was played is not recorded twice";
    fx.stop();
    EXPECT_EQ(audio.voices(), 1u) << "the carried-over one-shot still belongs to its player";
}

TEST_F(Audio, StreamedMusicPlaysOneAtATime) {
    AudioSystem audio;
    audio.init();
    audio.setRoot(root);
    AudioPlayer a(audio, AudioGroup::Music), b(audio, AudioGroup::Music);
    a.setClip(audio.loadClip("Sounds/loop", true));
    b.setClip(audio.loadClip("Sounds/loop", true));
    a.setLoop(true);
    b.setLoop(true);
    a.play();
    EXPECT_TRUE(a.isPlaying());
    b.play();
    EXPECT_FALSE(a.isPlaying());
    EXPECT_TRUE(b.isPlaying());
    audio.setParameter("MusicVolume", -6.0206f);
    EXPECT_NEAR(b.outputVolume(), 0.5f, 1.0f / 128);
}

TEST_F(Audio, MissingClipsWarnOnceAndPlayNothing) {
    AudioSystem audio;
    audio.init();
    audio.setRoot(root);
    EXPECT_FALSE(audio.loadClip("Sounds/none"));
    EXPECT_FALSE(audio.loadClip("Sounds/none"));
    EXPECT_FALSE(audio.loadClip("../escape.wav"));
    EXPECT_EQ(warnings(), 2);
    AudioPlayer src(audio);
    src.setClip(audio.loadClip("Sounds/none"));
    src.play();
    src.playOneShot(nullptr);
    EXPECT_FALSE(src.isPlaying());
    EXPECT_TRUE(audio.played().empty());
}

// No device at all: one warning, then everything behaves the same, silently.
TEST_F(Audio, WithoutADeviceItRunsSilentWithTheSameState) {
    std::string before = std::getenv("SDL_AUDIODRIVER") ? std::getenv("SDL_AUDIODRIVER") : "";
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    AudioSystem audio;
    EXPECT_FALSE(audio.init());
    setenv("SDL_AUDIODRIVER", before.c_str(), 1);
    EXPECT_EQ(warnings(), 1);
    EXPECT_FALSE(audio.hasDevice());

    audio.setRoot(root);
    SoundClip clip = audio.loadClip("Sounds/loop");
    ASSERT_TRUE(clip);
    EXPECT_NEAR(clip->seconds, 2.0f, 0.01f);
    AudioPlayer src(audio, AudioGroup::Music);
    src.setClip(clip);
    src.setLoop(true);
    src.play();
    EXPECT_TRUE(src.isPlaying());
    audio.setParameter("MusicVolume", -80);
    EXPECT_EQ(src.outputVolume(), 0.0f);
    EXPECT_EQ(audio.played().size(), 1u);
    EXPECT_EQ(warnings(), 1);
}

} // namespace
} // namespace eb
