/*
 * Checks playback through AudioSystem and AudioPlayer, and the durations that wavSeconds and
 * oggSeconds work out from a file's bytes. The playback tests load short WAVs written for the
 * occasion, hand them to players that belong to a mixer group, and read back volumes, running
 * voices and the list of played clips. A group's level is set on the system and shows in its
 * players' output volume, whether it was set before or after init opens the device. The duration
 * tests first use small hand-built files with known answers, then compare the game's own sounds
 * and music with SDL's decoders.
 */
#include "platform/audio/audio.hpp"
#include "platform/core/log.hpp"
#include "tests/support/harness.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/wav.hpp"

#include <SDL.h>
#include <SDL_mixer.h>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>

namespace eb {
namespace {

// Gives each test its own folder of sounds and a running log capture. The driver variable has to
// be set before a test calls init, and a value already in the environment is respected.
class Audio : public ::testing::Test {
protected:
    void SetUp() override {
        // Tests never make noise.
        if (!std::getenv("SDL_AUDIODRIVER")) setenv("SDL_AUDIODRIVER", "dummy", 1);
        std::filesystem::create_directories(root / "Sounds");
        // The lengths matter to the tests: the loop lasts 2 s and the hit 0.2 s, so a step of 0.1
        // s ends neither.
        ebtest::writeWav(root / "Sounds" / "loop.wav", 2.0f);
        ebtest::writeWav(root / "Sounds" / "hit.wav", 0.2f);
        log::startCapture();
    }
    void TearDown() override { log::stopCapture(); }
    // Counts entries of exactly the Warning level, adding each comparison as 0 or 1. Errors are
    // not included.
    int warnings() const {
        int n = 0;
        for (const auto& l : log::captured())
            n += l.level == LogLevel::Warning;
        return n;
    }
    ebtest::TempDir tmp{"audio"};
    // `root` refers into `tmp`, and members are initialised in the order they are declared, so
    // `tmp` has to stay above it.
    const std::filesystem::path& root = tmp.path();
};

// The gain is 10^(dB / 20), so -20 dB gives 0.1. At -80 dB and below it is cut to zero instead of
// 0.0001, while -79.9 still gives its small true value. The fixed 1e-7 in the tolerance serves the
// cases whose gain is 0.
TEST(AudioLevels, DecibelsToGain) {
    const std::pair<float, float> cases[] = {{0, 1},   {-6.0206f, 0.5f}, {-20, 0.1f},         {6.0206f, 2},
                                             {-80, 0}, {-200, 0},        {-79.9f, 1.0116e-4f}};
    for (auto [db, gain] : cases)
        EXPECT_NEAR(dbToLinear(db), gain, gain * 1e-3f + 1e-7f) << db;
    // Not-a-number becomes silence, so a bad level can't spread into the volumes.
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
    // The same file is asked for with its extension here and without it above; both forms must
    // load.
    fx.setClip(audio.loadClip("Sounds/loop.wav"));
    fx.setLoop(true);
    music.play();
    fx.play();
    ASSERT_TRUE(music.isPlaying());
    // SDL_mixer keeps volumes as whole numbers from 0 to 128, so a volume read back can be off by
    // up to one such step.
    const float step = 1.0f / 128;
    EXPECT_NEAR(music.outputVolume(), 0.5f, step);

    ASSERT_TRUE(audio.setParameter("MusicVolume", -80));
    EXPECT_EQ(music.outputVolume(), 0.0f) << "-80 dB is silence";
    EXPECT_NEAR(fx.outputVolume(), 1.0f, step);
    EXPECT_EQ(audio.parameter("MusicVolume"), -80.0f);

    // The group's gain multiplies the player's own volume: 0.5 * 0.5 = 0.25.
    audio.setParameter("MusicVolume", -6.0206f);
    EXPECT_NEAR(music.outputVolume(), 0.25f, step);
    audio.setParameter("FxVolume", -200);
    EXPECT_EQ(audio.parameter("FxVolume"), kSilentDb) << "clamped";
    EXPECT_EQ(fx.outputVolume(), 0.0f);

    // A sound started later picks up its group's level too.
    AudioPlayer voice(audio, AudioGroup::Voice);
    // The Voice group now has two names, this one and VoiceVolume, and the level set through one
    // must be read through the other.
    audio.exposeParameter("Dialogue", AudioGroup::Voice);
    audio.setParameter("Dialogue", -20);
    voice.setClip(audio.loadClip("Sounds/loop"));
    voice.setLoop(true);
    voice.play();
    EXPECT_NEAR(voice.outputVolume(), 0.1f, step);
    EXPECT_EQ(audio.parameter("VoiceVolume"), -20.0f) << "both names drive the same group";

    // An unknown name is refused and logged, and no parameter is created for it.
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
    // The list holds the calls in order: play, two one-shots, play again. Entry 3 is therefore the
    // restart, which is not a one-shot.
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
    // init is left out here on purpose: clips load and sounds start on a clock that only update
    // moves forward.
    audio.setRoot(root);
    AudioPlayer music(audio, AudioGroup::Music), fx(audio);
    SoundClip loop = audio.loadClip("Sounds/loop");
    music.setClip(loop);
    music.setLoop(true);
    music.play();
    fx.playOneShot(audio.loadClip("Sounds/hit"));
    fx.playOneShot(audio.loadClip("Sounds/blip"));
    ASSERT_FALSE(audio.live());
    // After 0.1 s the 0.05 s blip has ended, the 0.2 s hit has half its length left and the music
    // loops, which leaves two voices.
    audio.update(0.1f); // the blip is over by now, the hit is not
    EXPECT_EQ(audio.voices(), 2u);
    audio.setParameter("MusicVolume", -6.0206f);

    audio.init();
    ASSERT_TRUE(audio.live());
    EXPECT_EQ(audio.voices(), 2u);
    EXPECT_TRUE(music.isPlaying());
    EXPECT_NEAR(music.outputVolume(), 0.5f, 1.0f / 128) << "levels set before the device apply to it";
    // The clip is the same object that was loaded before init, so its samples must be filled in
    // place for players that already hold it.
    EXPECT_TRUE(loop->chunk) << "a clip handed out before the device carries samples now";
    // Loop, hit and blip make three. Moving the running sounds to the device must not add entries.
    EXPECT_EQ(audio.played().size(), 3u) << "what was played is not recorded twice";
    fx.stop();
    EXPECT_EQ(audio.voices(), 1u) << "the carried-over one-shot still belongs to its player";
}

TEST_F(Audio, StreamedMusicPlaysOneAtATime) {
    AudioSystem audio;
    audio.init();
    audio.setRoot(root);
    AudioPlayer a(audio, AudioGroup::Music), b(audio, AudioGroup::Music);
    // The second argument asks for a streamed clip. SDL_mixer has a single music stream, so
    // starting `b` has to end `a`, and `a` must then report that it stopped.
    a.setClip(audio.loadClip("Sounds/loop", true));
    b.setClip(audio.loadClip("Sounds/loop", true));
    a.setLoop(true);
    b.setLoop(true);
    a.play();
    EXPECT_TRUE(a.isPlaying());
    b.play();
    EXPECT_FALSE(a.isPlaying());
    EXPECT_TRUE(b.isPlaying());
    // The music stream has a volume of its own in SDL_mixer, so the group's level has to reach it
    // as well as the ordinary channels.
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
    // One warning for the missing clip, though it was asked for twice, and one for the path that
    // leaves the root.
    EXPECT_EQ(warnings(), 2);
    AudioPlayer src(audio);
    // The player gets an empty clip here. Both play and a null one-shot must then do nothing and
    // leave no entry in the played list.
    src.setClip(audio.loadClip("Sounds/none"));
    src.play();
    src.playOneShot(nullptr);
    EXPECT_FALSE(src.isPlaying());
    EXPECT_TRUE(audio.played().empty());
}

// No device at all: one warning, then everything behaves the same, silently.
TEST_F(Audio, WithoutADeviceItRunsSilentWithTheSameState) {
    // The value is copied into a string because setenv may invalidate the pointer getenv returned.
    // It is put back after init, since the environment is shared by the whole process.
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
    // The length is known without a device.
    EXPECT_NEAR(clip->seconds, 2.0f, 0.01f);
    AudioPlayer src(audio, AudioGroup::Music);
    src.setClip(clip);
    src.setLoop(true);
    src.play();
    EXPECT_TRUE(src.isPlaying());
    audio.setParameter("MusicVolume", -80);
    EXPECT_EQ(src.outputVolume(), 0.0f);
    EXPECT_EQ(audio.played().size(), 1u);
    // Still the one warning from init: loading, playing and setting levels without a device add
    // none.
    EXPECT_EQ(warnings(), 1);
}

// A WAV's chunks as bytes: `chunks` go between the header and the samples.
std::string wavFile(std::uint16_t tag, int channels, int rate, int bits, std::uint32_t dataBytes,
                    const std::string& chunks = "", std::uint32_t claimedData = 0) {
    // Writes the low `n` bytes of `v`, lowest first: 44100 in four bytes is 44 AC 00 00.
    auto le = [](std::uint32_t v, int n) {
        std::string b;
        for (int i = 0; i < n; ++i)
            b += static_cast<char>(v >> (8 * i) & 0xFF);
        return b;
    };
    // Bytes per frame, 4 for 16-bit stereo. For 4-bit mono the division gives 0, and with it a
    // byte rate of 0, so that case can take its length only from the fact chunk.
    const int block = channels * bits / 8;
    std::string fmt = le(tag, 2) + le(static_cast<std::uint32_t>(channels), 2) +
                      le(static_cast<std::uint32_t>(rate), 4) +
                      le(static_cast<std::uint32_t>(rate * block), 4) +
                      le(static_cast<std::uint32_t>(block), 2) + le(static_cast<std::uint32_t>(bits), 2);
    // The extensible format adds 22 bytes after their own count: valid bits (2), speaker mask (4,
    // here front left and right) and a 16-byte sub-format that starts with tag 3 for float.
    if (tag == 0xFFFE)
        fmt += le(22, 2) + le(static_cast<std::uint32_t>(bits), 2) + le(3, 4) + le(3, 2) +
               std::string(14, '\0'); // float sub-format
    // `claimedData` puts a false size in the header while `dataBytes` zeros are really written,
    // which imitates a file cut short. Zero means the true size.
    std::string body = "WAVEfmt " + le(static_cast<std::uint32_t>(fmt.size()), 4) + fmt + chunks + "data" +
                       le(claimedData ? claimedData : dataBytes, 4) + std::string(dataBytes, '\0');
    return "RIFF" + le(static_cast<std::uint32_t>(body.size()), 4) + body;
}

TEST(WavLength, ReadFromTheHeaderWhateverTheLayout) {
    // The size says 3, but RIFF chunks are padded to an even length, so a reader has to skip a
    // fourth byte to find the next chunk.
    const std::string oddChunk = std::string("LIST") + '\x03' + std::string(3, '\0') + "abc" + '\0';
    // A body of four bytes holding 0x5622, or 22050 samples, which is one second at 22050 Hz.
    const std::string fact =
        std::string("fact") + '\x04' + std::string(3, '\0') + "\x22\x56" + std::string(2, '\0');
    // The expected length is the data bytes over the bytes per second. Float stereo at 48000 Hz
    // uses 384000 a second, so 96000 bytes last 0.25 s. The cut file claims 80000 bytes but has
    // 8000, at 16000 a second 0.5 s.
    const struct {
        const char* what;
        std::string bytes;
        float seconds;
    } cases[] = {
        {"16-bit stereo", wavFile(1, 2, 44100, 16, 44100 * 4), 1.0f},
        {"an odd-sized chunk before the samples", wavFile(1, 1, 22050, 16, 22050, oddChunk), 0.5f},
        {"extensible float", wavFile(0xFFFE, 2, 48000, 32, 48000 * 8 / 4), 0.25f},
        {"compressed, its length in a fact chunk", wavFile(0x11, 1, 22050, 4, 6000, fact), 22050 / 22050.0f},
        {"cut short: counts what is there", wavFile(1, 1, 8000, 16, 8000, "", 80000), 0.5f},
        {"not a WAV", "OggS" + std::string(60, '\0'), 0},
        {"samples before any format", "RIFF" + std::string(4, '\0') + "WAVEdata" + std::string(12, '\0'), 0},
        {"empty", "", 0},
    };
    ebtest::TempDir dir("wav_length");
    for (const auto& c : cases) {
        const auto file = dir / "clip.wav";
        // The temporary stream closes at the end of this statement, so the bytes are on disk
        // before the file is read. Opening it again for the next case empties the file first.
        std::ofstream(file, std::ios::binary) << c.bytes;
        EXPECT_NEAR(wavSeconds(file), c.seconds, 1e-4f) << c.what;
    }
    EXPECT_EQ(wavSeconds(dir / "missing.wav"), 0) << "a missing file";
}

// The game's own sounds, against SDL's decoder.
TEST(WavLength, AgreesWithDecodingEveryGameSound) {
    int checked = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(ebtest::gameContentDir())) {
        if (entry.path().extension() != ".wav") continue;
        SDL_AudioSpec wav;
        Uint8* samples = nullptr;
        Uint32 length = 0;
        ASSERT_TRUE(SDL_LoadWAV(entry.path().c_str(), &wav, &samples, &length)) << entry.path();
        SDL_FreeWAV(samples);
        // Decoded bytes over bytes per second: 16-bit stereo at 44100 Hz has 2 * 2 * 44100 =
        // 176400.
        const float decoded = static_cast<float>(length) /
                              static_cast<float>(SDL_AUDIO_BITSIZE(wav.format) / 8 * wav.channels * wav.freq);
        EXPECT_NEAR(wavSeconds(entry.path()), decoded, 1e-3f) << entry.path();
        ++checked;
    }
    // Without this, a content folder with no sounds would pass unnoticed.
    EXPECT_GT(checked, 0);
}

// An Ogg page: `granule` is the number of the last sample a packet ends in on it.
std::string oggPage(std::uint64_t granule, const std::string& packet) {
    std::string page = "OggS";
    page += '\0';
    page += '\0';
    for (int i = 0; i < 8; ++i)
        page += static_cast<char>(granule >> (8 * i) & 0xFF);
    page += std::string(12, '\0'); // serial, sequence and checksum: not read
    // One segment whose length is the next byte. In Ogg a length of 255 means the packet goes on,
    // so `packet` must stay below 255 bytes.
    page += static_cast<char>(1);
    page += static_cast<char>(packet.size());
    return page + packet;
}

TEST(OggLength, ReadFromTheFirstAndLastPages) {
    // The sample rate is stored lowest byte first: 80 BB 00 00 is 0xBB80, or 48000.
    const std::string vorbis = std::string("\x01vorbis") + std::string(4, '\0') + '\x02' + "\x80\xbb" +
                               std::string(2, '\0') + std::string(13, '\0'); // 48000 Hz
    // The bytes 38 01 are the pre-skip, 0x0138 = 312 samples, which a decoder throws away at the
    // start.
    const std::string opus = std::string("OpusHead") + '\x01' + '\x02' + "\x38\x01" + std::string(11, '\0');
    const std::string audio(40, 'x');
    // The last usable granule gives the length: 96000 / 48000 = 2 s. A granule of all ones marks a
    // page where no packet ends, so the reader must go back to 24000, which is 0.5 s. Opus counts
    // at 48000 Hz and takes off the pre-skip: 48312 - 312 is 1 s.
    const struct {
        const char* what;
        std::string bytes;
        float seconds;
    } cases[] = {
        {"Vorbis", oggPage(0, vorbis) + oggPage(48000, audio) + oggPage(96000, audio), 2.0f},
        {"a last page where no packet ends",
         oggPage(0, vorbis) + oggPage(24000, audio) + oggPage(~0ull, audio), 0.5f},
        {"Opus, less its pre-skip", oggPage(0, opus) + oggPage(48000 + 312, audio), 1.0f},
        {"another codec", oggPage(0, std::string("\x80theora") + std::string(30, '\0')) + oggPage(99, audio),
         0},
        {"not Ogg", wavFile(1, 2, 44100, 16, 44100 * 4), 0},
        {"empty", "", 0},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(oggSeconds(c.bytes), c.seconds, 1e-4f) << c.what;
}

// The game's own music, against SDL_mixer's decoder.
TEST(OggLength, AgreesWithTheMixerOnEveryGameTrack) {
    // This test opens the mixer itself, without the fixture that sets the driver variable, so it
    // asks for the silent driver by hint. The hint is cleared at the end to leave later tests
    // unaffected.
    SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
    ASSERT_EQ(Mix_OpenAudio(48000, AUDIO_F32SYS, 2, 1024), 0) << Mix_GetError();
    int checked = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(ebtest::gameContentDir())) {
        if (entry.path().extension() != ".ogg") continue;
        Mix_Music* music = Mix_LoadMUS(entry.path().c_str());
        ASSERT_NE(music, nullptr) << entry.path() << ": " << Mix_GetError();
        const double decoded = Mix_MusicDuration(music);
        Mix_FreeMusic(music);
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(in), {}};
        EXPECT_NEAR(oggSeconds(bytes), decoded, 1e-3) << entry.path();
        ++checked;
    }
    // Closed in the reverse order of opening: the mixer first, then SDL's audio underneath it.
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    EXPECT_GT(checked, 0);
}

} // namespace
} // namespace eb
