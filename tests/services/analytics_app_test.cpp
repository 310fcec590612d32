// The analytics queue in the running game executable.
#include "platform/services/analytics_queue.hpp"
#include "tests/support/analytics_support.hpp"
#include "tests/support/game_process.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

namespace fs = std::filesystem;
using eb::services::AnalyticsQueue;
using ebtest::GameProcess;

namespace {

const std::string kContent = std::string(EB_SOURCE_DIR) + "/content";

// Builds the command line for one headless run. Two runs given the same data folder share its
// queue, which is how the kill test hands events from one process to the next.
std::vector<std::string> game(const fs::path& data, std::vector<std::string> more = {}) {
    std::vector<std::string> args{EB_EMBERBALL_EXE, "--headless", "--content",
                                  kContent,         "--data-dir", data.string()};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// The order of the members matters: data is initialised from tmp, so tmp has to be declared first.
class AnalyticsApp : public ::testing::Test {
protected:
    ebtest::TempDir tmp{"analytics_app"};
    fs::path data = tmp.path();
};

TEST_F(AnalyticsApp, QuitsCleanlyWithTheQueueInItsDataFolder) {
    // Consent has to be in the data folder before the process starts, as the run has no player to
    // ask.
    ebtest::giveConsent(data);
    GameProcess run(game(data, {"--frames", "30"}));
    ASSERT_TRUE(run.started());
    int status = run.wait();
    // Checked first because the exit status means something only after a normal exit, not after a
    // signal.
    ASSERT_TRUE(WIFEXITED(status)) << run.output();
    EXPECT_EQ(WEXITSTATUS(status), 0) << run.output();
    EXPECT_NE(run.output().find("Analytics: no collector set; the events stay on this device"),
              std::string::npos)
        << run.output();
    EXPECT_TRUE(fs::exists(AnalyticsQueue::queueFile(data)));
    EXPECT_TRUE(fs::exists(data / "analytics-install-id"));
}

// Events sent a second before the game is killed outright are on disk at the
// next start, which delivers them to the collector.
TEST_F(AnalyticsApp, EventsSurviveTheGameBeingKilled) {
    if (!fs::exists(kContent + "/templates/GameServices.json"))
        GTEST_SKIP() << "the game's content has no services object yet, so it sends no events";
    ebtest::giveConsent(data);
    GameProcess first(game(data));
    ASSERT_TRUE(first.started());
    ASSERT_TRUE(first.waitForOutput("Analytics Service Manager iS ON")) << first.output();
    // Leaves the game time to write its first events to disk; the log line alone does not show
    // that they are stored.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    // SIGKILL cannot be caught, so no quitting code gets a chance to save anything.
    first.signal(SIGKILL);
    int status = first.wait();
    ASSERT_TRUE(WIFSIGNALED(status));

    std::string error;
    auto events = AnalyticsQueue::readStored(data, error);
    ASSERT_EQ(error, "");
    std::set<std::string> earlier;
    for (auto& e : events)
        if (e.name == "game_start") earlier.insert(e.eventId);
    // all_of is true for an empty set, so without this check the delivery test below would pass
    // with nothing to deliver.
    ASSERT_FALSE(earlier.empty());

    ebtest::Collector collector;
    collector.start();
    GameProcess next(game(data, {"--analytics-server", collector.url()}));
    ASSERT_TRUE(next.started());
    bool delivered = ebtest::waitFor([&] {
        auto got = collector.eventsById();
        // Looks for the ids of the killed run, since the second run sends a game_start of its own.
        // A repeated delivery is accepted.
        return std::all_of(earlier.begin(), earlier.end(), [&](auto& id) { return got.count(id) > 0; });
    });
    EXPECT_TRUE(delivered) << next.output();
    // A clean quit: the upload's answer is in, the worker ended.
    ASSERT_TRUE(ebtest::waitFor([&] {
        std::string ignored;
        auto left = AnalyticsQueue::readStored(data, ignored);
        // Delivery alone is not enough: the ids must also have left the stored queue before the
        // game is told to quit.
        return std::none_of(left.begin(), left.end(), [&](auto& e) { return earlier.count(e.eventId) > 0; });
    }));
    // Unlike SIGKILL above, SIGTERM must lead to an orderly quit with exit code 0.
    next.signal(SIGTERM);
    status = next.wait();
    ASSERT_TRUE(WIFEXITED(status)) << next.output();
    EXPECT_EQ(WEXITSTATUS(status), 0) << next.output();
}

} // namespace
