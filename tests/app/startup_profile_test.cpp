#include "app/startup_profile.hpp"

#include <gtest/gtest.h>
#include <sstream>
#include <vector>

// The table is what a developer reads to find the slow step: steps of one name
// add up, the total is the sum, and nothing after the first frame counts.
TEST(StartupProfile, StepsAddUpByNameAndStopAtTheFirstFrame) {
    StartupProfile p(StartupProfile::Clock::now());
    p.step("window");
    p.step("scene");
    p.step("window");
    p.finish();
    EXPECT_TRUE(p.finished());
    p.step("later");
    p.finish();

    std::istringstream lines(p.table());
    std::vector<std::pair<std::string, double>> rows;
    std::string name;
    double ms = 0;
    std::string unit;
    while (lines >> name >> ms >> unit)
        rows.emplace_back(name, ms);
    ASSERT_EQ(rows.size(), 4u) << p.table();
    EXPECT_EQ(rows[0].first, "window");
    EXPECT_EQ(rows[1].first, "scene");
    EXPECT_EQ(rows[2].first, "present");
    EXPECT_EQ(rows[3].first, "total");
    EXPECT_NEAR(rows[3].second, rows[0].second + rows[1].second + rows[2].second, 0.15);
    EXPECT_NEAR(p.totalMs(), rows[3].second, 0.1);
}
