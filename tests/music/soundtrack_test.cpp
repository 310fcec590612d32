// The committed soundtrack: every track loops without a click, lasts its
// score's form, and is levelled to -16 LUFS. Also the meter and the score
// reader themselves.
#include "tools/music/audio.hpp"
#include "tools/music/score.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>

namespace fs = std::filesystem;
using namespace eb::music;

namespace {

// Scores and tracks are read from the source tree through this path, so the checks see the
// committed files and not a copy.
const fs::path kSource = EB_SOURCE_DIR;

// A file that can't be opened gives an empty string, not an error, so a missing file shows up
// later as a parse failure.
std::string readText(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The samples are interleaved, with the same value left and right, so frame i sits at samples[2 *
// i] and samples[2 * i + 1]. The frame count is cut down to a whole number: 0.0483 s at 48000 Hz
// is 2318.4, which gives 2318 frames.
Stereo sine(double hz, double amplitude, double seconds, int rate = 48000) {
    Stereo a;
    a.rate = rate;
    auto n = static_cast<std::size_t>(seconds * rate);
    for (std::size_t i = 0; i < n; ++i) {
        auto v = static_cast<float>(amplitude *
                                    std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / rate));
        a.samples.push_back(v);
        a.samples.push_back(v);
    }
    return a;
}

} // namespace

// The score decides the length. The track must have exactly the frames loopFrames works out from
// it, so changing a score without rendering its track again fails here.
TEST(SoundtrackTest, EveryTrackLoopsCleanlyAtItsLengthAndLoudness) {
    for (const char* name : {"Intro", "World1", "World2", "World3", "World4", "BossBattle"}) {
        SCOPED_TRACE(name);
        const fs::path scoreFile = kSource / "tools/music/scores" / (std::string(name) + ".json");
        Score score = parseScore(readText(scoreFile), scoreFile.filename().string());
        std::string err;
        Stereo track = readVorbis(kSource / "content/Music" / (std::string(name) + ".ogg"), err);
        // A failed read ends the whole test, because the figures below would mean nothing on an
        // empty track.
        ASSERT_EQ(err, "");
        EXPECT_EQ(track.rate, 48000); // the game's mixer rate: no resampling at the loop point
        EXPECT_EQ(track.frames(), loopFrames(score, track.rate));
        double seconds = static_cast<double>(track.frames()) / track.rate;
        EXPECT_GE(seconds, 60.0);
        EXPECT_LE(seconds, 120.0);
        EXPECT_NEAR(integratedLoudness(track, true), -16.0, 1.0);
        EXPECT_LT(samplePeak(track), 1.0) << "clipped";
        EXPECT_LT(seamRatio(track), 1.0) << "the loop point clicks";
    }
}

// A 16-bit PCM WAV file as stereo samples (mono doubled).
Stereo readWav(const fs::path& file) {
    // A missing file leaves `bytes` empty. The chunk loop then doesn't run and the result has no
    // samples.
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Stereo a;
    // Little-endian: the bytes 44 AC give 0xAC44, or 44100. The unsigned cast matters where char
    // is signed, since a byte of 0x80 or more would otherwise turn negative and its sign bits
    // would overwrite the high byte.
    auto u16 = [&](std::size_t at) {
        return static_cast<int>(static_cast<unsigned char>(bytes[at])) |
               static_cast<int>(static_cast<unsigned char>(bytes[at + 1])) << 8;
    };
    // The high half is widened before the shift, because 0x8000 or more shifted by 16 doesn't fit
    // a 32-bit int.
    auto u32 = [&](std::size_t at) {
        return static_cast<std::size_t>(u16(at)) | static_cast<std::size_t>(u16(at + 2)) << 16;
    };
    int channels = 1;
    // The chunks start after the 12 bytes of "RIFF", size and "WAVE". Each has an 8-byte header,
    // which the condition checks is there before it is read. A 16-byte format chunk at 12 puts the
    // next chunk at 36.
    for (std::size_t at = 12; at + 8 <= bytes.size(); at += 8 + u32(at + 4)) {
        const std::string id = bytes.substr(at, 4);
        if (id == "fmt ") {
            // The chunk's body starts at +8 with the format tag, so the channel count is at +10
            // and the rate at +12.
            channels = u16(at + 10);
            a.rate = static_cast<int>(u32(at + 12));
        } else if (id == "data") {
            // The size in the header is limited to the bytes really present, so a truncated file
            // can't cause a read past the end. Halving turns bytes into 16-bit samples, counted
            // over both channels.
            const std::size_t n = std::min(u32(at + 4), bytes.size() - at - 8) / 2;
            for (std::size_t i = 0; i < n; ++i) {
                // The cast to int16_t restores the sign: 0x8000 becomes -32768 and then -1.0.
                float v = static_cast<float>(static_cast<std::int16_t>(u16(at + 8 + 2 * i))) / 32768.0f;
                a.samples.push_back(v);
                if (channels == 1) a.samples.push_back(v);
            }
            // The format chunk has to come before this one, as `channels` is used while the
            // samples are copied.
            break;
        }
    }
    return a;
}

nlohmann::json readJson(const fs::path& p) {
    return nlohmann::json::parse(readText(p));
}

// The fever fire's crackle loops for seconds at a time under the world's
// music: in the mix, with its source volume and both mixer levels, it stays
// well below every world's track.
TEST(SoundtrackTest, TheFeverFireLoopSitsUnderTheMusicInTheMix) {
    const fs::path content = kSource / "content";
    // A group without a parameter in the mixer file stays at 0 dB, that is, unchanged.
    double fxDb = 0, musicDb = 0;
    const nlohmann::json mixer = readJson(content / "mixers" / "Game.json");
    const nlohmann::json fireEffect = readJson(content / "templates" / "FireEffect.json");
    for (auto& p : mixer["parameters"]) {
        if (p["group"] == "fx") fxDb = p["dB"].get<double>();
        if (p["group"] == "music") musicDb = p["dB"].get<double>();
    }
    // If the effect doesn't name the clip or its volume, the sound counts at volume 1, which adds
    // 0 dB below.
    double volume = 1;
    for (auto& child : fireEffect["children"])
        for (auto& c : child["components"])
            if (c.value("clip", "") == "Sounds/fire_loop.wav") volume = c.value("volume", 1.0);
    // Gains in decibels simply add to a loudness. A source volume of 0.5 is 20 * log10(0.5), about
    // -6 dB.
    const double fire = integratedLoudness(readWav(content / "Sounds" / "fire_loop.wav"), true) +
                        20 * std::log10(volume) + fxDb;
    for (int w = 1; w <= 4; ++w) {
        std::string error;
        Stereo track = readVorbis(content / "Music" / ("World" + std::to_string(w) + ".ogg"), error);
        ASSERT_EQ(error, "");
        const double music = integratedLoudness(track, true) + musicDb;
        std::printf("[ figures  ] world %d: music %.1f LUFS, fever fire %.1f LUFS in the mix\n", w, music,
                    fire);
        EXPECT_LE(fire, music - 6) << "world " << w;
    }
}

TEST(LoudnessMeterTest, MatchesTheReferenceLevels) {
    // BS.1770: a full-scale 997 Hz sine in both channels reads 0 LUFS.
    EXPECT_NEAR(integratedLoudness(sine(997, 1.0, 5)), 0.0, 0.1);
    // A tenth of the amplitude is 20 * log10(0.1) = -20 dB.
    EXPECT_NEAR(integratedLoudness(sine(997, 0.1, 5)), -20.0, 0.1);
    // The K-weighting lifts the highs and cuts the lows.
    EXPECT_GT(integratedLoudness(sine(4000, 0.1, 5)), integratedLoudness(sine(997, 0.1, 5)) + 2);
    EXPECT_LT(integratedLoudness(sine(40, 0.1, 5)), integratedLoudness(sine(997, 0.1, 5)) - 1);
    // The gates: silence reads as nothing, and quiet stretches do not drag a track down.
    EXPECT_TRUE(std::isinf(integratedLoudness(sine(997, 0, 2))));
    // Five seconds at -20 LUFS are followed by five at -60. A plain average would halve the energy
    // and read about -23. The quiet half is above the absolute gate of -70, so it is the relative
    // gate that has to drop it.
    Stereo mixed = sine(997, 0.1, 5);
    Stereo quiet = sine(997, 0.001, 5);
    mixed.samples.insert(mixed.samples.end(), quiet.samples.begin(), quiet.samples.end());
    EXPECT_NEAR(integratedLoudness(mixed), -20.0, 0.2);
}

TEST(LoopSeamTest, FindsAJumpAtTheLoopPoint) {
    // 1000 Hz fits 48 whole periods into 48 ms: a clean loop.
    Stereo clean = sine(1000, 0.5, 0.048);
    EXPECT_LT(seamRatio(clean), 1.0);
    // 2318 frames hold about 48.3 periods, so the last sample is near the crest at 0.5 and the
    // loop jumps from there back to 0.
    Stereo cut = sine(1000, 0.5, 0.0483);
    EXPECT_GT(seamRatio(cut), 1.0);
}

TEST(LimiterTest, HoldsPeaksAndLeavesQuietPassagesAlone) {
    Stereo a = sine(200, 0.3, 1.0);
    Stereo loud = sine(200, 1.5, 0.2);
    // The burst covers frames 24000 to 33599, inside the 48000 of `a`; std::copy doesn't grow the
    // vector. Frame 20000, compared below, lies 4000 frames or 83 ms before it.
    std::copy(loud.samples.begin(), loud.samples.end(), a.samples.begin() + 2 * 24000);
    limitPeaks(a, 0.8);
    EXPECT_LE(samplePeak(a), 0.8 + 1e-6);
    // Before the loud burst the level is untouched.
    EXPECT_NEAR(a.samples[2 * 20000], sine(200, 0.3, 1.0).samples[2 * 20000], 1e-5);
}

// The valid score is checked first, so that each failure after it comes from the single piece of
// text that was replaced.
TEST(ScoreTest, BadScoresSayWhereTheyAreWrong) {
    const std::string base = R"({"bpm": 120, "instruments": {"lead": {"program": 80}},
        "patterns": {"p": "C4 - - - . . . . E4 . . . G4 . . ."},
        "sections": {"A": {"bars": 2, "parts": {"lead": ["p", "p@7"]}}}, "form": ["A"]})";
    Score s = parseScore(base, "ok.json");
    EXPECT_EQ(s.totalSteps, 32);
    // Three notes in the pattern, played twice. The count must hold before the notes are indexed.
    ASSERT_EQ(s.notes.size(), 6u);
    EXPECT_EQ(s.notes[0].key, 60);
    EXPECT_DOUBLE_EQ(s.notes[0].length, 4 * 0.9); // held three steps more, then gated
    EXPECT_EQ(s.notes[3].key, 67);                // the second bar transposed a fifth up
    EXPECT_DOUBLE_EQ(s.notes[3].start, 16);

    struct Case {
        std::string from, to, message;
    };
    const Case cases[] = {
        {"\"C4 - - -", "\"H4 - - -", "bad.json: patterns > p: \"H4\" is not a note"},
        {"\"C4 - - -", "\"- - - -", "bad.json: patterns > p: a pattern cannot start with a hold"},
        {". . . G4 . . .\"", ". . . G4 . .\"",
         "bad.json: patterns > p: 15 steps is not a whole number of 16-step bars"},
        {"[\"p\", \"p@7\"]", "[\"q\"]", "bad.json: sections > A > parts > lead: no pattern \"q\""},
        {"[\"p\", \"p@7\"]", "[\"p@up\"]",
         "bad.json: sections > A > parts > lead: \"p@up\": transpose by whole semitones"},
        {"\"form\": [\"A\"]", "\"form\": [\"B\"]", "bad.json: form[0]: no section \"B\""},
        {"\"bpm\": 120", "\"bpm\": 1200", "bad.json: bpm: must be"},
    };
    for (const Case& c : cases) {
        std::string text = base;
        // The first match is the one replaced. If an edit to `base` removes the text, the
        // assertion stops the test instead of letting the case try an unbroken score.
        auto at = text.find(c.from);
        ASSERT_NE(at, std::string::npos) << c.from;
        text.replace(at, c.from.size(), c.to);
        try {
            parseScore(text, "bad.json");
            ADD_FAILURE() << "accepted: " << c.to;
        } catch (const ScoreError& e) {
            // rfind from position 0 finds the message only at the very start, so this is a prefix
            // test and the wording after it may vary.
            EXPECT_EQ(std::string(e.what()).rfind(c.message, 0), 0u) << e.what();
        }
    }
}
