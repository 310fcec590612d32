// Video creatives: what decodes, what is refused, and pictures that follow the clock.
#include "platform/services/video.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

using eb::services::VideoClip;
using eb::services::VideoPlayer;

namespace {
std::string sample(const char* name) {
    std::ifstream in(std::filesystem::path(EB_SOURCE_DIR) / "tests/services/data" / name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}
// Advances to `seconds` until a picture due by then is shown; the player never waits itself.
bool shownBy(VideoPlayer& player, double seconds, std::string& why) {
    auto before = player.shown();
    for (int i = 0; i < 10000; ++i) {
        if (!player.advance(seconds, why)) return false;
        if (player.shown() > before) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    why = "no picture came";
    return false;
}
} // namespace

TEST(Video, Mp4AndWebmDecodeWithTheirSound) {
    struct Case {
        const char* file;
        bool sound;
    };
    for (auto c : {Case{"ad.mp4", true}, Case{"ad.webm", false}}) {
        std::string why;
        auto clip = VideoClip::probe(sample(c.file), why);
        ASSERT_NE(clip, nullptr) << c.file << ": " << why;
        EXPECT_NEAR(clip->duration, 2.0, 0.1) << c.file;
        EXPECT_EQ(clip->width, 160);
        EXPECT_EQ(clip->sound.empty(), !c.sound) << c.file;
        if (c.sound) {
            EXPECT_NEAR(clip->sound.size() / 2.0 / VideoClip::soundRate, 2.0, 0.15);
        }

        VideoPlayer player(clip);
        ASSERT_TRUE(shownBy(player, 0, why)) << why;
        EXPECT_EQ(player.picture()->width, 160);
        auto first = player.picture()->version;
        ASSERT_TRUE(shownBy(player, 1.0, why));
        EXPECT_GT(player.picture()->version, first) << "a second in, the picture has moved on";
        auto shown = player.shown();
        EXPECT_LE(shown, 2u + static_cast<unsigned>(VideoPlayer::kMaxRate)) << "late pictures are dropped";
        for (int i = 0; i < 10000 && !player.ended(); ++i) {
            ASSERT_TRUE(player.advance(5.0, why)) << why;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_TRUE(player.ended()) << "past the end it stays on the last picture";
        EXPECT_EQ(player.picture()->width, 160);
    }
}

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
            for (int i = 0; i < 20000 && !p.ended(); ++i) {
                if (!p.advance(i * 0.001, why)) break;
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
            continue;
        }
        EXPECT_EQ(clip, nullptr) << name;
        EXPECT_FALSE(why.empty()) << name;
    }
}

namespace {
// A decoder of 4x4 pictures at 1000 per second, held at a gate the test opens.
struct GatedDecoder {
    std::mutex mutex;
    std::condition_variable wake;
    bool open = false;
    double next = 0;
    std::vector<double> converted; // times of the pictures handed out
};
GatedDecoder* gated = nullptr;

const EbOnlineApi* gatedApi() {
    static EbOnlineApi api{};
    api.version = EB_ONLINE_API_VERSION;
    api.size = sizeof(EbOnlineApi);
    api.videoOpen = [](const void*, std::size_t, EbVideoInfo* info, char*) -> EbVideo* {
        *info = {4, 4, 4, 4, 10.0};
        return reinterpret_cast<EbVideo*>(gated);
    };
    api.videoNext = [](EbVideo*, double notBefore, std::uint8_t* rgba, double* at, char*) {
        std::unique_lock lock(gated->mutex);
        gated->wake.wait(lock, [] { return gated->open; });
        // Every millisecond a picture; those before `notBefore` are decoded and dropped.
        double t = std::max(gated->next, std::ceil(notBefore * 1000.0 - 1e-9) / 1000.0);
        if (t >= 10.0) return 0;
        gated->next = t + 0.001;
        gated->converted.push_back(t);
        std::fill(rgba, rgba + 64, std::uint8_t{200});
        *at = t;
        return 1;
    };
    api.videoClose = [](EbVideo*) {};
    return &api;
}
} // namespace

TEST(Video, TheFrameNeverWaitsForTheDecoderAndLatePicturesAreDropped) {
    GatedDecoder decoder;
    gated = &decoder;
    std::string why;
    {
        VideoPlayer player(std::make_shared<VideoClip>(), gatedApi());
        // The decoder is stuck: every frame still returns at once, with no new picture.
        for (int frame = 0; frame < 5; ++frame)
            ASSERT_TRUE(player.advance(frame / 60.0, why)) << why;
        EXPECT_EQ(player.shown(), 0u);
        {
            std::lock_guard lock(decoder.mutex);
            decoder.open = true;
        }
        decoder.wake.notify_all();
        // A second of frames at 60 per second over a 1000 fps source.
        for (int frame = 0; frame <= 60; ++frame) {
            double t = frame / 60.0;
            if (!shownBy(player, t, why)) {
                EXPECT_TRUE(player.advance(t, why)) << why;
            }
        }
        EXPECT_EQ(player.picture()->width, 4);
        std::size_t beforeJump;
        {
            std::lock_guard lock(decoder.mutex);
            beforeJump = decoder.converted.size();
            // The screen's rate, and the few decoded ahead, not the source's thousand.
            EXPECT_LE(beforeJump, static_cast<std::size_t>(VideoPlayer::kMaxRate * 1.34) + 4);
        }
        // Far behind the clock: the pictures it passed are never converted.
        ASSERT_TRUE(shownBy(player, 5.0, why)) << why;
        std::lock_guard lock(decoder.mutex);
        for (std::size_t i = beforeJump + 3; i < decoder.converted.size(); ++i)
            EXPECT_GE(decoder.converted[i], 5.0) << i;
    }
    gated = nullptr;
}
