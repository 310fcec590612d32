// The difficulty curve's rules for each level, measured on its committed win:
// a ball that is never pressed dies within the first 40 % of the run (from
// Level 3 on; Levels 1 and 2 teach and wait for the first tap), and fever burns
// for at most a third of the winning run.
#include "app/replay.hpp"
#include "platform/core/files.hpp"
#include "tests/support/temp_dir.hpp"
#include "tools/levels/autoplay.hpp"

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace fs = std::filesystem;

namespace {

struct CurveRow {
    int level;           // 40: the final boss
    const char* pending; // why the level does not keep the rules yet; nullptr once it does
};

void PrintTo(const CurveRow& r, std::ostream* os) {
    *os << "Level " << r.level;
}

// One line per level, so each level's owner edits only its own line.
const CurveRow kCurve[] = {
    {1, nullptr},
    {2, nullptr},
    {3, nullptr},
    {4, nullptr},
    {5, nullptr},
    {6, nullptr},
    {7, nullptr},
    {8, nullptr},
    {9, nullptr},
    {10, nullptr},
    {11, nullptr},
    {12, "fever burns 49 % of the win"},
    {13, "fever burns 47 % of the win"},
    {14, nullptr},
    {15, nullptr},
    {16, nullptr},
    {17, nullptr},
    {18, "fever burns 55 % of the win"},
    {19, "fever burns 58 % of the win"},
    {20, nullptr},
    {21, nullptr},
    {22, nullptr},
    {23, nullptr},
    {24, nullptr},
    {25, nullptr},
    {26, nullptr},
    {27, "fever burns 42 % of the win"},
    {28, nullptr},
    {29, nullptr},
    {30, nullptr},
    {31, nullptr},
    {32, "fever burns 45 % of the win"},
    {33, nullptr},
    {34, nullptr},
    {35, "fever burns 54 % of the win"},
    {36, nullptr},
    {37, nullptr},
    {38, nullptr},
    {39, "fever burns 36 % of the win"},
    {40, "fever burns 39 % of the win: every hit on the boss is a fever smash"},
};

class Curve : public ::testing::TestWithParam<CurveRow> {};

} // namespace

TEST_P(Curve, AnUntouchedBallDiesEarlyAndFeverStaysAnEvent) {
    const CurveRow& row = GetParam();
    if (row.pending) GTEST_SKIP() << "pending: " << row.pending;
    const fs::path root = EB_SOURCE_DIR;
    const std::string file =
        row.level == 40 ? "level40-win.replay" : "level" + std::to_string(row.level) + ".replay";
    Replay replay;
    std::string error;
    ASSERT_TRUE(readReplay(root / "tests/replays" / file, replay, error)) << error;
    ebtest::TempDir data("curve");
    RunShares s = runShares({root / "content", data.path(), replay.seed, replay.scene}, replay);
    ASSERT_TRUE(s.exactWins) << file << " does not win " << replay.scene;
    if (row.level >= 3) {
        EXPECT_LE(s.untouchedPercent(), 40.0)
            << replay.scene << ": a ball never pressed lives " << s.survived << " of " << s.length
            << " frames" << (s.untouchedLost ? "" : " and is still alive at the end");
    }
    EXPECT_LE(s.burning * 3, s.played) << replay.scene << ": fever burns " << s.burning << " of the win's "
                                       << s.played << " frames (" << s.feverPercent() << " %)";
}

INSTANTIATE_TEST_SUITE_P(Levels, Curve, ::testing::ValuesIn(kCurve),
                         [](const auto& row) { return "Level" + std::to_string(row.param.level); });
