#include "platform/core/files.hpp"
#include "platform/core/log.hpp"
#include "platform/services/analytics_queue.hpp"
#include "tests/support/analytics_support.hpp"
#include "tests/support/local_server.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

namespace fs = std::filesystem;
using eb::services::AnalyticsQueue;
using eb::services::AnalyticsQueueConfig;
using eb::services::AnalyticsResult;
using Json = nlohmann::json;
using namespace std::chrono_literals;

namespace {

class AnalyticsQueueTest : public ::testing::Test {
protected:
    void SetUp() override { eb::log::startCapture(); }
    void TearDown() override { eb::log::stopCapture(); }
    AnalyticsQueueConfig config(const std::string& server = "") const {
        AnalyticsQueueConfig c;
        c.dataDir = data;
        c.server = server;
        c.retryFirst = 20ms;
        c.retryMax = 100ms;
        c.storeEvery = 5ms;
        c.http.timeout = 300ms;
        return c;
    }
    std::vector<eb::services::QueuedEvent> stored() const {
        std::string error;
        auto events = AnalyticsQueue::readStored(data, error);
        EXPECT_EQ(error, "");
        return events;
    }
    ebtest::TempDir tmp{"analytics"};
    fs::path data = tmp.path();
};

TEST_F(AnalyticsQueueTest, EventsAreStoredWithIdsAndKeptAcrossRuns) {
    std::string firstSession, install;
    {
        AnalyticsQueue q(config());
        EXPECT_EQ(q.send("game_start", nullptr), AnalyticsResult::Ok);
        EXPECT_EQ(q.send("ad_start", {{"rewarded", true}, {"placement_id", "rewardedVideo"}}),
                  AnalyticsResult::Ok);
        EXPECT_EQ(q.send("", Json::object()), AnalyticsResult::InvalidEvent);
        EXPECT_EQ(q.send("bad", Json::array({1})), AnalyticsResult::InvalidEvent);
        ASSERT_TRUE(q.flush());
        firstSession = q.sessionId();
        install = q.installId();
    }
    auto events = stored();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].name, "game_start");
    EXPECT_EQ(events[0].params, Json::object());
    EXPECT_EQ(events[1].params, (Json{{"rewarded", true}, {"placement_id", "rewardedVideo"}}));
    EXPECT_NE(events[0].eventId, events[1].eventId);
    EXPECT_EQ(events[0].eventId.size(), 36u);
    EXPECT_EQ(events[0].installId, install);
    EXPECT_EQ(events[0].sessionId, firstSession);
    EXPECT_EQ(events[0].time.size(), 24u); // 2026-12-24T17:40:00.123Z
    EXPECT_EQ(events[0].time.back(), 'Z');

    // The next run keeps the install, starts a new session and adds to the queue.
    AnalyticsQueue again(config());
    again.send("game_start", nullptr);
    ASSERT_TRUE(again.flush());
    EXPECT_EQ(again.installId(), install);
    EXPECT_NE(again.sessionId(), firstSession);
    EXPECT_EQ(stored().size(), 3u);
    EXPECT_EQ(again.stats().queued, 3u);
}

// The collector fails in different ways, then recovers: every event arrives,
// repeats only where an answer was lost, and the failure is logged once.
TEST_F(AnalyticsQueueTest, CollectorDownThenUpDeliversEveryEvent) {
    enum class Down { Error500, NoAnswer, AnswerLost };
    for (Down mode : {Down::Error500, Down::NoAnswer, Down::AnswerLost}) {
        SCOPED_TRACE(static_cast<int>(mode));
        ebtest::Collector collector;
        collector.start();
        collector.setDown(mode == Down::Error500   ? ebtest::Collector::Fail::Status500
                          : mode == Down::NoAnswer ? ebtest::Collector::Fail::Hang
                                                   : ebtest::Collector::Fail::KeepAnd500);
        eb::log::startCapture();
        auto c = config(collector.url());
        c.batchSize = 7;
        // Only the hanging collector needs a short timeout; elsewhere a slow answer
        // on a loaded machine would count as a second failure or a repeat.
        if (mode != Down::NoAnswer) c.http.timeout = 5s;
        {
            AnalyticsQueue q(c);
            for (int i = 0; i < 30; ++i)
                ASSERT_EQ(q.send("tick", {{"i", i}}), AnalyticsResult::Ok);
            ASSERT_TRUE(ebtest::waitFor([&] { return collector.attempts() >= 3; }));
            EXPECT_EQ(q.stats().queued + q.stats().pending, 30u);
            collector.setDown(ebtest::Collector::Fail::None);
            ASSERT_TRUE(ebtest::waitFor([&] { return q.stats().queued == 0 && q.stats().pending == 0; }));
        }
        auto byId = collector.eventsById();
        EXPECT_EQ(byId.size(), 30u);
        std::set<int> seen;
        for (auto& [id, e] : byId)
            seen.insert(e["params"]["i"].get<int>());
        EXPECT_EQ(seen.size(), 30u);
        if (mode == Down::AnswerLost)
            EXPECT_GT(collector.linesReceived(), 30u);
        else
            EXPECT_EQ(collector.linesReceived(), 30u);
        int warnings = 0;
        for (auto& l : eb::log::captured())
            if (l.text.rfind("Analytics upload failed", 0) == 0) ++warnings;
        EXPECT_EQ(warnings, 1);
        EXPECT_TRUE(eb::log::contains("Analytics uploads work again"));
        EXPECT_TRUE(stored().empty());
    }
}

TEST_F(AnalyticsQueueTest, AHangingUploadNeitherDelaysStoringNorLosesEventsAtQuit) {
    ebtest::Collector collector;
    collector.start();
    collector.setDown(ebtest::Collector::Fail::Hang);
    auto c = config(collector.url());
    c.http.timeout = 5s; // the quit has to cancel it, not wait for it
    {
        AnalyticsQueue q(c);
        for (int i = 0; i < 5; ++i)
            q.send("tick", {{"i", i}});
        ASSERT_TRUE(ebtest::waitFor([&] { return collector.attempts() >= 1; }));
        // The upload hangs; what comes meanwhile still reaches the disk.
        q.send("late", nullptr);
        ASSERT_TRUE(q.flush());
        EXPECT_EQ(stored().size(), 6u);
    }
    auto events = stored();
    ASSERT_EQ(events.size(), 6u);
    EXPECT_EQ(events.back().name, "late");
}

TEST_F(AnalyticsQueueTest, AtMostTenThousandQueuedOldestDroppedFirst) {
    {
        AnalyticsQueue q(config());
        for (int i = 0; i < 10'050; ++i)
            q.send("tick", {{"i", i}});
        ASSERT_TRUE(q.flush(10s));
        EXPECT_EQ(q.stats().queued, 10'000u);
        EXPECT_EQ(q.stats().dropped, 50u);
    }
    auto events = stored();
    ASSERT_EQ(events.size(), 10'000u);
    EXPECT_EQ(events.front().params["i"], 50);
    EXPECT_EQ(events.back().params["i"], 10'049);
    int warnings = 0;
    for (auto& l : eb::log::captured())
        if (l.text.rfind("The analytics queue is full", 0) == 0) ++warnings;
    EXPECT_EQ(warnings, 1);

    // The count of dropped events is kept with the queue.
    AnalyticsQueue again(config());
    again.send("tick", {{"i", -1}});
    ASSERT_TRUE(again.flush());
    EXPECT_EQ(again.stats().dropped, 51u);
    EXPECT_EQ(stored().front().params["i"], 51);
}

TEST_F(AnalyticsQueueTest, SettingsChooseWhatIsRecordedAndWhere) {
    struct Case {
        Json settings;
        std::string override;
        bool records;
        const char* line; // the log line that explains it
    };
    const Case cases[] = {
        {{{"analytics", false}, {"analyticsServer", "http://127.0.0.1:1/"}},
         "",
         false,
         "Analytics are off: no events are recorded"},
        {{{"analytics", "no"}},
         "",
         false,
         "Setting \"analytics\" in settings.json must be true or false; analytics are off"},
        {Json::object(), "", true, "Analytics: no collector set; the events stay on this device"},
        {{{"analyticsServer", "file:///etc/passwd"}},
         "",
         true,
         "Setting \"analyticsServer\" in settings.json is not an http or https address; the events stay on "
         "this device"},
        {{{"analyticsServer", "http://127.0.0.1:1/"}},
         "ftp://x/",
         true,
         "--analytics-server is not an http or https address; the events stay on this device"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings.dump() + " " + c.override);
        std::error_code ec;
        fs::remove_all(data, ec);
        eb::log::startCapture();
        {
            auto q = eb::services::makeAnalyticsQueue(c.settings, data, c.override);
            auto result = q->send("game_start", nullptr);
            EXPECT_EQ(result, c.records ? AnalyticsResult::Ok : AnalyticsResult::Disabled);
            q->flush();
        }
        EXPECT_TRUE(eb::log::contains(c.line));
        EXPECT_EQ(fs::exists(AnalyticsQueue::queueFile(data)), c.records);
        EXPECT_EQ(fs::exists(data / "analytics-install-id"), c.records);
    }
}

TEST_F(AnalyticsQueueTest, AnUnreadableQueueIsSetAsideNotFatal) {
    fs::create_directories(data);
    ASSERT_TRUE(eb::writeFileAtomic(AnalyticsQueue::queueFile(data), std::string(4096, 'x')));
    ASSERT_TRUE(eb::writeFileAtomic(data / "analytics-install-id", std::string("not an id\n")));
    {
        AnalyticsQueue q(config());
        q.send("game_start", nullptr);
        ASSERT_TRUE(q.flush());
        EXPECT_EQ(q.installId().size(), 36u);
    }
    EXPECT_EQ(stored().size(), 1u);
    fs::path aside = AnalyticsQueue::queueFile(data);
    aside += ".bad";
    EXPECT_EQ(eb::readFile(aside).value(), std::string(4096, 'x'));
}

} // namespace
