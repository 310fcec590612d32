// The reward offer of every world menu, played headless with scripted ads:
// watch, claim, and the gems are in the stored balance the next level reads.
#include "tests/support/param_name.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace {

// A widget's rectangle as the UI dump gives it. tap() aims at the middle with integer division, so
// x 100, w 51 presses at 125, and formats "frame:x,y" the way --tap-at takes it; several taps are
// joined with commas.
struct Box {
    int x = 0, y = 0, w = 0, h = 0;
    std::string tap(int frame) const {
        return std::to_string(frame) + ":" + std::to_string(x + w / 2) + "," + std::to_string(y + h / 2);
    }
};

struct Outcome {
    std::string out;
    // The widget of `path` that took presses when the run ended.
    std::optional<Box> widget(const std::string& path) const {
        // Reads the dump line by line and returns the first match, or nullopt when the widget is
        // not listed. The closing quote and space in head keep a path from matching a longer path
        // that starts with it.
        std::istringstream lines(out);
        const std::string head = "ui \"" + path + "\" ";
        for (std::string line; std::getline(lines, line);) {
            // rfind with position 0 tests only the start of the line, so the path appearing inside
            // another message does not count.
            if (line.rfind(head, 0) != 0) continue;
            Box b;
            std::istringstream(line.substr(head.size())) >> b.x >> b.y >> b.w >> b.h;
            return b;
        }
        return std::nullopt;
    }
    bool has(const std::string& text) const { return out.find(text) != std::string::npos; }
};

struct Case {
    const char* name;
    const char* scene;
    const char* ads;
    bool rewarded;
};

// gtest finds this by argument lookup and prints the case name in failures instead of the raw
// bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

constexpr const char* kReward = "/UI/RewardOffer/RewardButton";
constexpr const char* kClaim = "/UI/RewardOffer/ClaimPanel/Card/ClaimButton";

class MenuReward : public ::testing::TestWithParam<Case> {
protected:
    // A run of the menu from a data folder holding 50 gems, presses at `taps`.
    Outcome play(int frames, const std::string& taps = "") {
        ebtest::TempDir data("reward");
        // The stream is a temporary: it closes at the end of this statement, so the file is
        // complete before the game starts and reads it.
        std::ofstream(data / "prefs.json") << R"({"format": 1, "values": {"GemScore": {"int": 50}}})";
        const Case& c = GetParam();
        // The 2>&1 at the end merges stderr into the captured text, which is what lets the test
        // look for "[error]" later.
        std::string cmd = std::string(EB_EMBERBALL_EXE) + " --headless --scene " + c.scene + " --ads " +
                          c.ads + " --frames " + std::to_string(frames) +
                          " --dump-ui --dump-prefs --data-dir '" + data.path().string() + "'" +
                          (taps.empty() ? "" : " --tap-at " + taps) + " 2>&1";
        Outcome r;
        // If the command cannot be started, out stays empty and the first widget lookup fails the
        // test. Lines longer than the buffer arrive in pieces and are joined again by the append.
        if (FILE* p = ::popen(cmd.c_str(), "r")) {
            char buf[1024];
            while (std::fgets(buf, sizeof buf, p))
                r.out += buf;
            ::pclose(p);
        }
        return r;
    }
};

} // namespace

TEST_P(MenuReward, WatchingToTheEndOpensTheClaimAndClaimingStoresTheGems) {
    const Case& c = GetParam();
    // Placements are ready after half a second: the button takes presses by frame 40.
    Outcome idle = play(40);
    auto reward = idle.widget(kReward);
    // Must be an ASSERT: the code below dereferences the optional to compute the press.
    ASSERT_TRUE(reward) << c.scene << " offers no reward:\n" << idle.out;

    // A new run from 50 gems. The position measured in the idle run holds here because both runs
    // are alike up to frame 40.
    Outcome watched = play(70, reward->tap(40));
    auto claim = watched.widget(kClaim);
    if (!c.rewarded) {
        EXPECT_FALSE(claim) << "a " << c.ads << " ad opened the claim panel";
        EXPECT_TRUE(watched.has("GemScore (int) = 50")) << watched.out;
        return;
    }
    ASSERT_TRUE(claim) << "no claim panel after a finished ad:\n" << watched.out;
    EXPECT_TRUE(watched.has("GemScore (int) = 50")) << "paid before the claim";

    // Runs share no state, so the first press is repeated before the claim. The claim is pressed
    // at frame 70, the point where the previous run ended with the panel open; 50 stored gems plus
    // 100 gives 150.
    Outcome claimed = play(100, reward->tap(40) + "," + claim->tap(70));
    EXPECT_TRUE(claimed.has("GemScore (int) = 150")) << claimed.out;
    EXPECT_FALSE(claimed.widget(kClaim)) << "the claim panel stays open after the claim";
    EXPECT_FALSE(claimed.has("[error]")) << claimed.out;
}

INSTANTIATE_TEST_SUITE_P(WorldMenus, MenuReward,
                         ::testing::Values(Case{"world1", "MainMenuW1", "finished", true},
                                           Case{"world2", "MainMenuW2", "finished", true},
                                           Case{"world3", "MainMenuW3", "finished", true},
                                           Case{"world4", "MainMenuW4", "finished", true},
                                           Case{"world1_skipped", "MainMenuW1", "skipped", false}),
                         ebtest::ParamName());
