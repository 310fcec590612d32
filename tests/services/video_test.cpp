// Video creatives: what decodes, what is refused, and pictures that follow the clock.
#include "platform/services/video.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using eb::services::VideoClip;
using eb::services::VideoPlayer;

namespace {
// A missing file gives an empty string, which shows up in the caller as a clip that cannot be
// probed.
std::string sample(const char* name) {
    std::ifstream in(std::filesystem::path(EB_SOURCE_DIR) / "tests/services/data" / name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}
} // namespace

TEST(Video, Mp4AndWebmDecodeWithTheirSound) {
    struct Case {
        const char* file;
        bool sound;
    };
    // The webm sample has no sound, so it covers a clip whose sound must be empty and not an
    // error.
    for (auto c : {Case{"ad.mp4", true}, Case{"ad.webm", false}}) {
        std::string why;
        auto clip = VideoClip::probe(sample(c.file), why);
        ASSERT_NE(clip, nullptr) << c.file << ": " << why;
        EXPECT_NEAR(clip->duration, 2.0, 0.1) << c.file;
        EXPECT_EQ(clip->width, 160);
        EXPECT_EQ(clip->sound.empty(), !c.sound) << c.file;
        if (c.sound) {
            // Half the number of elements divided by the rate is the length in seconds, so 2 s of
            // sound hold four times soundRate elements.
            EXPECT_NEAR(clip->sound.size() / 2.0 / VideoClip::soundRate, 2.0, 0.15);
        }

        VideoPlayer player(clip);
        // The first advance brings up the first picture, so it has to come before picture() is
        // read.
        ASSERT_TRUE(player.advance(0, why)) << why;
        ASSERT_TRUE(player.picture());
        EXPECT_EQ(player.picture()->width, 160);
        // The version number tells a new picture from the old one without comparing pixels.
        auto first = player.picture()->version;
        ASSERT_TRUE(player.advance(1.0, why));
        EXPECT_GT(player.picture()->version, first) << "a second in, the picture has moved on";
        EXPECT_TRUE(player.advance(5.0, why)) << "past the end it stays on the last picture";
    }
}

// `why` must be filled whenever a file is refused. Half an mp4 may go either way, depending on how
// much can be read from its start.
TEST(Video, FilesThatAreNotPlayableVideosAreRefused) {
    std::string mp4 = sample("ad.mp4");
    const std::pair<const char*, std::string> bad[] = {
        {"empty", ""},
        {"noise", std::string(4096, '\x5a')},
        {"cut in half", mp4.substr(0, mp4.size() / 2)},
        {"a picture", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(200, '\0')},
    };
    for (auto& [name, bytes] : bad) {
        std::string why;
        auto clip = VideoClip::probe(bytes, why);
        if (std::string(name) == "cut in half" && clip) {
            // The start still plays; the player must then end or fail, never hang.
            VideoPlayer p(clip);
            // Runs to 3 s in steps of 0.1, past the 2 s of the full clip, so it covers the place
            // where the data stops.
            for (double t = 0; t < 3; t += 0.1)
                if (!p.advance(t, why)) break;
            continue;
        }
        EXPECT_EQ(clip, nullptr) << name;
        EXPECT_FALSE(why.empty()) << name;
    }
}
