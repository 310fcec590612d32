/*
 * Tests how frame times are summarised and recorded. Fixed lists go through summarizePacing, which
 * must return the median, the 99th percentile and the share of frames near the interval. A
 * FrameTimes is then filled past its window to compare what it keeps, what it draws and what it
 * logs. A log that cannot be opened must fail with the path in its error.
 */
#include "platform/render/frame_times.hpp"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace eb {
namespace {

TEST(PacingSummary, PercentilesByRankAndShareNearTheInterval) {
    struct Case {
        std::vector<double> ms;
        double p50, p99, within;
    };
    const Case cases[] = {
        {{}, 0, 0, 0},
        {{16.7}, 16.7, 16.7, 1},
        // One late frame in a hundred is the 99th percentile; two late ones move it.
        {std::vector<double>(99, 16.6), 16.6, 16.6, 1},
        {[] {
             // With 100 frames the 99th by rank is the first of the two late ones, so p99 is 33.4,
             // while 98 of 100 frames lie in the band.
             std::vector<double> v(98, 16.6);
             v.push_back(33.4);
             v.push_back(33.4);
             return v;
         }(),
         16.6, 33.4, 0.98},
        // The band is ±1 ms inclusive; early frames are outside it too.
        {{15.67, 17.67, 15.0, 18.5}, 15.67, 18.5, 0.5},
    };
    for (const Case& c : cases) {
        PacingSummary s = summarizePacing(c.ms, 16.67);
        // Percentiles are picked from the input, not interpolated: the last case sorts to 15.0,
        // 15.67, 17.67, 18.5 and its median is the second value, where a midpoint would be 16.67.
        EXPECT_DOUBLE_EQ(s.p50, c.p50) << c.ms.size() << " frames";
        EXPECT_DOUBLE_EQ(s.p99, c.p99) << c.ms.size() << " frames";
        EXPECT_NEAR(s.withinShare, c.within, 1e-9) << c.ms.size() << " frames";
    }
}

TEST(FrameTimes, KeepsTheLatestInOrderAndLogsEveryOne) {
    auto file = std::filesystem::temp_directory_path() / "eb-frame-times-test.txt";
    {
        // The block ends the recorder's life before the file is read back, so the line count does
        // not depend on output still buffered.
        FrameTimes t;
        std::string error;
        ASSERT_TRUE(t.logTo(file.string(), error)) << error;
        // Five frames more than the window holds push out 0 to 4, so the oldest one kept is 5.
        for (int i = 0; i < FrameTimes::kShown + 5; ++i)
            t.add(static_cast<float>(i));
        std::vector<float> r = t.recent();
        ASSERT_EQ(r.size(), static_cast<std::size_t>(FrameTimes::kShown));
        EXPECT_EQ(r.front(), 5.0f);
        EXPECT_EQ(r.back(), static_cast<float>(FrameTimes::kShown + 4));

        // Panel, one bar a frame, the interval line.
        DrawList list;
        t.draw(list, {0, 0, 240, 80});
        EXPECT_EQ(list.ui.size(), static_cast<std::size_t>(FrameTimes::kShown) + 2);
    }
    std::ifstream in(file);
    int lines = 0;
    float last = 0;
    for (std::string line; std::getline(in, line); ++lines)
        last = std::stof(line);
    EXPECT_EQ(lines, FrameTimes::kShown + 5);
    EXPECT_EQ(last, static_cast<float>(FrameTimes::kShown + 4));
    std::filesystem::remove(file);

    FrameTimes t;
    std::string error;
    EXPECT_FALSE(t.logTo("/nonexistent-dir/x.txt", error));
    EXPECT_NE(error.find("/nonexistent-dir/x.txt"), std::string::npos);
}

} // namespace
} // namespace eb
