// A new player's first minutes, played through the real executable from an
// empty data folder: each step waits a player's reaction time, then presses
// the obvious button of the screen (what a player takes for the way forward).
// Counts are of presses and frames of game time at a fixed frame time, so
// they are the same on every machine.
#include "tests/support/ui_dump.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kFps = 60;
constexpr int kReaction = 36; // frames a player takes to see a button and press it (0.6 s)

template <class... A> std::string cat(const A&... parts) {
    std::string s;
    ((s += parts), ...);
    return s;
}

struct Tap {
    int frame, x, y;
    std::string label;
};
struct Outcome {
    std::vector<ebtest::DumpedWidget> ui;
    std::vector<std::string> scenes;
    std::string log;
    std::string scene() const { return scenes.empty() ? "" : scenes.back(); }
};

std::string readAll(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class Player {
public:
    explicit Player(std::string name) {
        root_ = fs::temp_directory_path() / cat("eb_first_", std::to_string(::getpid()), "_", name);
        fs::remove_all(root_);
        fs::create_directories(root_);
    }
    ~Player() {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    const fs::path& root() const { return root_; }

    // One run from launch with these taps, in a fresh data folder holding `prefs` (JSON, may be empty).
    Outcome run(const std::vector<Tap>& taps, int frames, const std::string& prefs = "",
                const std::string& env = "--headless") {
        fs::path data = root_ / "data";
        fs::remove_all(data);
        fs::create_directories(data);
        if (!prefs.empty()) std::ofstream(data / "prefs.json") << prefs;
        std::string tapArg;
        for (auto& t : taps)
            tapArg += cat(tapArg.empty() ? "" : ",", std::to_string(t.frame), ":", std::to_string(t.x), ",",
                          std::to_string(t.y));
        fs::path err = root_ / "log.txt";
        std::string cmd =
            cat(env == "--headless" ? "" : env, " ", EB_EMBERBALL_EXE,
                env == "--headless" ? " --headless" : "", " --dt 0.0166666667 --log-level info",
                " --data-dir '", data.string(), "' --frames ", std::to_string(frames), " --dump-ui",
                tapArg.empty() ? "" : " --tap-at ", tapArg, " 2>'", err.string(), "'");
        Outcome r;
        r.ui = ebtest::parseUiDump(ebtest::commandOutput(cmd));
        r.log = readAll(err);
        r.scenes = ebtest::scenesStarted(r.log);
        return r;
    }

    // From launch until `target` starts: every kReaction frames, the obvious button if there is one.
    // The taps, and the frame on which the target scene was first seen.
    std::pair<std::vector<Tap>, int> walkTo(const std::string& target,
                                            const std::vector<std::string>& obvious, int limit = 40 * kFps) {
        std::vector<Tap> taps;
        std::string lastScene;
        for (int f = kReaction; f < limit; f += kReaction) {
            Outcome r = run(taps, f);
            if (r.scene() == target) {
                // Back to the first frame the target was there.
                int lo = f - kReaction, hi = f;
                while (hi - lo > 1) {
                    int mid = (lo + hi) / 2;
                    (run(taps, mid).scene() == target ? hi : lo) = mid;
                }
                return {taps, hi};
            }
            for (auto& label : obvious) {
                auto it = std::find_if(r.ui.begin(), r.ui.end(), [&](auto& w) { return w.label == label; });
                if (it == r.ui.end()) continue;
                // A button just pressed that stays while its screen fades out is not pressed again.
                if (!taps.empty() && taps.back().label == label && r.scene() == lastScene &&
                    f - taps.back().frame < 3 * kReaction)
                    break;
                lastScene = r.scene();
                // Pressed on the next frame: the button was on screen when this run ended.
                taps.push_back({f + 1, it->x + it->w / 2, it->y + it->h / 2, label});
                break;
            }
        }
        return {taps, -1};
    }

private:
    fs::path root_;
};

std::string pressed(const std::vector<Tap>& taps) {
    std::string s;
    for (auto& t : taps)
        s += cat(s.empty() ? "" : ", ", t.label, " @", std::to_string(t.frame));
    return s;
}

// What a new player takes for the way forward, in the order they look for it.
const std::vector<std::string> kObvious = {"CONFIRM CHOICES", "TAP TO PLAY", "GOT IT", "SKIP",
                                           "START",           "PLAY",        "NEXT"};

} // namespace

TEST(FirstSession, LaunchToTheFirstLevelTakesFewPressesAndWritesTheFirstSave) {
    Player p("walk");
    auto [taps, frame] = p.walkTo("Level 1", kObvious);
    ASSERT_GT(frame, 0) << "never reached Level 1; pressed " << pressed(taps);
    std::printf("[ figures  ] launch to Level 1: %zu presses, %.2f s of game time (%s)\n", taps.size(),
                static_cast<double>(frame) / kFps, pressed(taps).c_str());
    EXPECT_LE(taps.size(), 4u) << pressed(taps);
    EXPECT_LE(frame, 10 * kFps) << pressed(taps);

    Outcome r = p.run(taps, frame + 30);
    EXPECT_EQ(r.log.find("Saving:"), std::string::npos) << r.log;
    EXPECT_EQ(r.log.find("[error]"), std::string::npos) << r.log;
    EXPECT_NE(r.log.find("Saved!"), std::string::npos);
}

// The world's track plays on into the level after the intro's voiced line,
// heard on the captured mix: with effects and voices switched off, whatever
// sounds in the level is the music.
TEST(FirstSession, TheWorldsMusicIsHeardInTheFirstLevelAfterTheIntro) {
    Player p("music");
    // The reader's way: every sentence read to its end with NEXT, so the voiced one plays.
    auto [taps, frame] =
        p.walkTo("Level 1", {"CONFIRM CHOICES", "TAP TO PLAY", "GOT IT", "NEXT", "START", "PLAY"});
    ASSERT_GT(frame, 0) << pressed(taps);
    const std::string prefs = R"({"format": 1, "values": {"FXVolume": {"float": -81},
                                  "VoiceVolume": {"float": -81}}})";
    const fs::path capture = p.root() / "mix.raw";
    const int levelFrames = 4 * kFps;
    Outcome r =
        p.run(taps, frame + levelFrames, prefs,
              cat("SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=disk SDL_DISKAUDIODELAY=1 SDL_DISKAUDIOFILE='",
                  capture.string(), "'"));
    ASSERT_EQ(r.scene(), "Level 1") << r.log;
    ASSERT_NE(r.log.find("Voice is Off"), std::string::npos) << "voices were switched off";
    std::string raw = readAll(capture);
    std::vector<float> mix(raw.size() / sizeof(float));
    std::memcpy(mix.data(), raw.data(), mix.size() * sizeof(float));
    // The last three seconds, well inside the level (stereo, 48 kHz).
    const std::size_t tail = 3 * 48000 * 2;
    ASSERT_GT(mix.size(), tail);
    double sum = 0;
    for (std::size_t i = mix.size() - tail; i < mix.size(); ++i)
        sum += static_cast<double>(mix[i]) * mix[i];
    const double db = 10 * std::log10(sum / static_cast<double>(tail) + 1e-20);
    std::printf("[ figures  ] mix in Level 1 after the intro: %.1f dBFS\n", db);
    EXPECT_GT(db, -40.0) << "the music stopped";
}
