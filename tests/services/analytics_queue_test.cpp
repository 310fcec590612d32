/*
 * Runs the event queue inside the test process against temporary folders and local HTTP servers,
 * and checks three outcomes: what is on disk, what the collector received and what was logged.
 * Storing and uploading go on in the background after send(), so a test calls flush() to wait for
 * the disk and polls with waitFor for the network. Queues mostly live in an inner scope, because
 * leaving it is the quit whose effect on the files is then read back. The log capture is shared by
 * the process, and loops restart it so that counted warnings belong to one round.
 */
#include "platform/core/files.hpp"
#include "platform/core/log.hpp"
#include "platform/services/analytics_queue.hpp"
#include "tests/support/analytics_support.hpp"
#include "tests/support/local_server.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>

namespace fs = std::filesystem;
using eb::services::AnalyticsQueue;
using eb::services::AnalyticsQueueConfig;
using eb::services::AnalyticsResult;
using Json = nlohmann::json;
using namespace std::chrono_literals;

namespace {

// Gives each test its own folder and a running log capture. tmp stands before data because data is
// initialised from it.
class AnalyticsQueueTest : public ::testing::Test {
protected:
    void SetUp() override { eb::log::startCapture(); }
    void TearDown() override { eb::log::stopCapture(); }
    // Shortens the delays so that failures and retries fit into a test. Consent is left at its
    // default, which lets events be stored; tests about consent set it themselves. With no server
    // the events stay on disk, where stored() can count them.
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
    // Reads the queue file without going through a queue object, so it also works while one is
    // open, provided flush() has returned first. The check is an EXPECT because a fatal gtest
    // assertion cannot be used in a function that returns a value.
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
        // An empty name and parameters that are not an object are refused at the call, so these
        // two leave no trace and the count below stays 2.
        EXPECT_EQ(q.send("", Json::object()), AnalyticsResult::InvalidEvent);
        EXPECT_EQ(q.send("bad", Json::array({1})), AnalyticsResult::InvalidEvent);
        ASSERT_TRUE(q.flush());
        firstSession = q.sessionId();
        install = q.installId();
    }
    auto events = stored();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].name, "game_start");
    // Null parameters were sent; they are stored as an empty object.
    EXPECT_EQ(events[0].params, Json::object());
    EXPECT_EQ(events[1].params, (Json{{"rewarded", true}, {"placement_id", "rewardedVideo"}}));
    EXPECT_NE(events[0].eventId, events[1].eventId);
    // The length of a UUID in text form: 32 hex digits and 4 hyphens.
    EXPECT_EQ(events[0].eventId.size(), 36u);
    EXPECT_EQ(events[0].installId, install);
    EXPECT_EQ(events[0].sessionId, firstSession);
    // 10 characters of date, the T, 12 of time with milliseconds and the Z make 24.
    EXPECT_EQ(events[0].time.size(), 24u); // 2026-12-24T17:40:00.123Z
    EXPECT_EQ(events[0].time.back(), 'Z');
    // The collector's line: the game and the platform, the params as JSON text.
    Json line = events[1].toJson();
    // The value is a string holding JSON, not a nested object. Its keys come out sorted, whatever
    // order they were sent in, because nlohmann's default object type is ordered by key.
    EXPECT_EQ(line["params"], R"({"placement_id":"rewardedVideo","rewarded":true})");
    EXPECT_FALSE(line["game_version"].get<std::string>().empty());
    EXPECT_NE(line["platform"].get<std::string>().find("linux"), std::string::npos);

    // The next run keeps the install, starts a new session and adds to the queue.
    AnalyticsQueue again(config());
    again.send("game_start", nullptr);
    ASSERT_TRUE(again.flush());
    EXPECT_EQ(again.installId(), install);
    EXPECT_NE(again.sessionId(), firstSession);
    EXPECT_EQ(stored().size(), 3u);
    // The figure covers the whole file, so it includes the two events left by the run before.
    EXPECT_EQ(again.stats().queued, 3u);
}

// The collector fails in different ways, then recovers: every event arrives,
// repeats only where an answer was lost, and the failure is logged once.
TEST_F(AnalyticsQueueTest, CollectorDownThenUpDeliversEveryEvent) {
    // In the last mode the collector keeps the events but answers 500. The queue cannot tell this
    // from a real failure and has to send them again, which is where repeats come from.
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
        // 30 events need at least five uploads at this size, so recovery is tested over several
        // batches and not just one.
        c.batchSize = 7;
        // Only the hanging collector needs a short timeout; elsewhere a slow answer
        // on a loaded machine would count as a second failure or a repeat.
        if (mode != Down::NoAnswer) c.http.timeout = 5s;
        {
            AnalyticsQueue q(c);
            for (int i = 0; i < 30; ++i)
                ASSERT_EQ(q.send("tick", {{"i", i}}), AnalyticsResult::Ok);
            // Waits for repeated failures. After a single attempt, the check for one warning would
            // prove nothing about later ones.
            ASSERT_TRUE(ebtest::waitFor([&] { return collector.attempts() >= 3; }));
            EXPECT_EQ(q.stats().queued + q.stats().pending, 30u);
            collector.setDown(ebtest::Collector::Fail::None);
            ASSERT_TRUE(ebtest::waitFor([&] { return q.stats().queued == 0 && q.stats().pending == 0; }));
        }
        // Keyed by event id, so repeats fall together here, while linesReceived() counts each line
        // that came in. Comparing the two tells a repeat from a loss.
        auto byId = collector.eventsById();
        EXPECT_EQ(byId.size(), 30u);
        std::set<int> seen;
        for (auto& [id, e] : byId)
            seen.insert(ebtest::paramsOf(e)["i"].get<int>());
        EXPECT_EQ(seen.size(), 30u);
        if (mode == Down::AnswerLost)
            EXPECT_GT(collector.linesReceived(), 30u);
        else
            EXPECT_EQ(collector.linesReceived(), 30u);
        int warnings = 0;
        // rfind with position 0 can match only at the start, which makes it a test for the prefix.
        for (auto& l : eb::log::captured())
            if (l.text.rfind("Analytics upload failed", 0) == 0) ++warnings;
        EXPECT_EQ(warnings, 1);
        EXPECT_TRUE(eb::log::contains("Analytics uploads work again"));
        // Read after the queue is gone: delivered events must have left the file too, or the next
        // start would send them again.
        EXPECT_TRUE(stored().empty());
    }
}

// A page about to be closed sends what is queued at once: a long retry delay
// after a failure is cut short, for this queue and only when there is something.
TEST_F(AnalyticsQueueTest, UploadNowCutsARetryDelayShort) {
    ebtest::Collector collector;
    collector.start();
    collector.setDown(ebtest::Collector::Fail::Status500);
    auto c = config(collector.url());
    // Far longer than the test is meant to wait, so a second attempt within it has to come from
    // uploadNow() and not from the ordinary retry.
    c.retryFirst = c.retryMax = std::chrono::minutes(10);
    c.http.timeout = 5s;
    AnalyticsQueue q(c);
    AnalyticsQueue::uploadNow(); // nothing queued yet: nothing to send
    q.send("level_start", {{"level", 1}});
    ASSERT_TRUE(ebtest::waitFor([&] { return collector.attempts() == 1; }));
    collector.setDown(ebtest::Collector::Fail::None);
    // The delay has to be running before it can be cut short. Called earlier, uploadNow() might
    // meet the first upload still in progress.
    ASSERT_TRUE(ebtest::waitFor([&] { return q.stats().retryIn > 0ms; }));
    AnalyticsQueue::uploadNow();
    ASSERT_TRUE(ebtest::waitFor([&] { return q.stats().queued == 0; }));
    EXPECT_EQ(collector.eventsById().size(), 1u);
    // One failed and one successful attempt. A third would mean that the call on the empty queue
    // had sent a request too.
    EXPECT_EQ(collector.attempts(), 2);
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
        // Makes sure that an upload is really in flight before the late event is sent.
        ASSERT_TRUE(ebtest::waitFor([&] { return collector.attempts() >= 1; }));
        // The upload hangs; what comes meanwhile still reaches the disk.
        q.send("late", nullptr);
        // flush() waits for the disk and not for the collector, so it succeeds although the upload
        // is still hanging.
        ASSERT_TRUE(q.flush());
        EXPECT_EQ(stored().size(), 6u);
    }
    auto events = stored();
    // The five events in the hanging upload are still stored after the quit, because an event
    // leaves the queue only once the collector has answered for it.
    ASSERT_EQ(events.size(), 6u);
    EXPECT_EQ(events.back().name, "late");
}

TEST_F(AnalyticsQueueTest, AtMostTenThousandQueuedOldestDroppedFirst) {
    {
        AnalyticsQueue q(config());
        // 50 more than the limit: the events 0 to 49 are dropped, which leaves 50 to 10,049.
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
    // The 50 drops share one warning, so a full queue does not flood the log.
    EXPECT_EQ(warnings, 1);

    // The count of dropped events is kept with the queue.
    AnalyticsQueue again(config());
    // The file is still full from the run before, so this one event pushes out number 50. The
    // count goes from 50 to 51 and number 51 becomes the oldest.
    again.send("tick", {{"i", -1}});
    ASSERT_TRUE(again.flush());
    EXPECT_EQ(again.stats().dropped, 51u);
    EXPECT_EQ(stored().front().params["i"], 51);
}

TEST_F(AnalyticsQueueTest, SettingsChooseWhatIsRecordedAndWhere) {
    using eb::services::AnalyticsConsent;
    const auto yes = AnalyticsConsent::Granted;
    // One row per situation. settings is the content of settings.json, override the address from
    // the command line and optedOutBy the switch that turned analytics off, if there was one.
    // stored tells whether the queue file and the install id may exist afterwards; an empty line
    // means that no log text is checked.
    struct Case {
        Json settings;
        std::string override;
        AnalyticsConsent consent;
        std::string optedOutBy;
        AnalyticsResult result;
        bool stored;
        const char* line; // the log line that explains it
    };
    // Some rows look alike but differ in a way that matters. A bad override does not fall back to
    // the valid address in the settings. An unanswered consent question still returns Ok, although
    // nothing is written, while a refusal returns Disabled. A bad header costs that header and not
    // the event.
    const Case cases[] = {
        {{{"analytics", false}, {"analyticsServer", "http://127.0.0.1:1/"}},
         "",
         yes,
         "",
         AnalyticsResult::Disabled,
         false,
         "Analytics are off: no events are recorded"},
        {{{"analytics", "no"}},
         "",
         yes,
         "",
         AnalyticsResult::Disabled,
         false,
         "Setting \"analytics\" in settings.json must be true or false; analytics are off"},
        {Json::object(), "", yes, "", AnalyticsResult::Ok, true,
         "Analytics: no collector set; the events stay on this device"},
        {{{"analyticsServer", "file:///etc/passwd"}},
         "",
         yes,
         "",
         AnalyticsResult::Ok,
         true,
         "Setting \"analyticsServer\" in settings.json is not an http or https address; the events stay on "
         "this device"},
        {{{"analyticsServer", "http://127.0.0.1:1/"}},
         "ftp://x/",
         yes,
         "",
         AnalyticsResult::Ok,
         true,
         "--analytics-server is not an http or https address; the events stay on this device"},
        // Until the player answers, nothing reaches the disk.
        {Json::object(), "", AnalyticsConsent::Unasked, "", AnalyticsResult::Ok, false,
         "Analytics: 1 events of this run are not kept: the player has not been asked yet"},
        {Json::object(), "", AnalyticsConsent::Refused, "", AnalyticsResult::Disabled, false, ""},
        {Json::object(), "", yes, "--no-analytics", AnalyticsResult::Disabled, false,
         "Analytics are off for this installation (--no-analytics)"},
        {{{"analyticsHeaders", {{"X-Token", "a\r\nHost: elsewhere"}, {"Content-Length", "1"}}}},
         "",
         yes,
         "",
         AnalyticsResult::Ok,
         true,
         "Setting \"analyticsHeaders\" in settings.json: header \"X-Token\" is not a header name with a "
         "one-line text; it is not sent"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings.dump() + " " + c.override + " " +
                     std::to_string(static_cast<int>(c.consent)));
        std::error_code ec;
        // The rows share one folder, so files from the row before would spoil the checks for
        // existence.
        fs::remove_all(data, ec);
        eb::log::startCapture();
        {
            auto q = eb::services::makeAnalyticsQueue(c.settings, data, c.override, c.consent, c.optedOutBy);
            EXPECT_EQ(q->send("game_start", nullptr), c.result);
            // Follows the command-line switch alone: analytics turned off in the settings, or
            // refused by the player, do not count as opted out.
            EXPECT_EQ(q->optedOut(), !c.optedOutBy.empty());
            // The result is not checked, since several rows have nothing to store. What counts is
            // the state of the folder after the queue has quit.
            q->flush();
        }
        if (*c.line) {
            EXPECT_TRUE(eb::log::contains(c.line));
        }
        EXPECT_EQ(fs::exists(AnalyticsQueue::queueFile(data)), c.stored);
        EXPECT_EQ(fs::exists(data / "analytics-install-id"), c.stored);
    }
}

// Asked later in the run: a yes keeps what came before the answer, a no
// deletes the queue and the install id, and nothing more is recorded.
TEST_F(AnalyticsQueueTest, ThePlayersAnswerDecidesWhatIsKept) {
    using eb::services::AnalyticsConsent;
    {
        auto c = config();
        c.consent = AnalyticsConsent::Unasked;
        AnalyticsQueue q(c);
        q.send("game_start", nullptr);
        q.flush();
        // Neither the storing interval nor an explicit flush() may write before the player has
        // answered.
        EXPECT_FALSE(fs::exists(AnalyticsQueue::queueFile(data)));
        q.setConsent(AnalyticsConsent::Granted);
        q.send("ad_start", nullptr);
        ASSERT_TRUE(q.flush());
        // The event sent before the answer was held in memory and is now stored ahead of the one
        // sent after it.
        ASSERT_EQ(stored().size(), 2u);
        EXPECT_EQ(stored()[0].name, "game_start");
    }
    // Puts a file of unsaved events in place by hand, of the kind a quit with a locked queue
    // leaves behind. A refusal has to remove it as well, or those events would outlive the
    // player's no.
    ASSERT_TRUE(eb::writeFileAtomic(AnalyticsQueue::unsavedFile(data), std::string("{\"name\":\"x\"}\n")));
    std::string firstInstall = eb::readFile(data / "analytics-install-id").value();
    {
        AnalyticsQueue q(config());
        q.setConsent(AnalyticsConsent::Refused);
        EXPECT_EQ(q.send("late", nullptr), AnalyticsResult::Disabled);
        // setConsent() refuses new events at once, but the files go a little later, so their
        // removal is polled for.
        ASSERT_TRUE(ebtest::waitFor([&] { return !fs::exists(AnalyticsQueue::queueFile(data)); }));
        q.flush();
        EXPECT_FALSE(fs::exists(data / "analytics-install-id"));
        EXPECT_FALSE(fs::exists(AnalyticsQueue::unsavedFile(data)));
        EXPECT_EQ(q.stats().queued, 0u);
        // Changing their mind again starts over, under a new install id.
        q.setConsent(AnalyticsConsent::Granted);
        q.send("again", nullptr);
        ASSERT_TRUE(q.flush());
        // firstInstall was read from the file with its line end, while installId() has none, hence
        // the added newline. Without it the two would differ even if the id were the same.
        EXPECT_NE(q.installId() + "\n", firstInstall);
    }
    ASSERT_EQ(stored().size(), 1u);
    EXPECT_EQ(stored()[0].name, "again");
    // A refusal stored from an earlier run also deletes what is left.
    {
        // No event is sent and setConsent() is not called: opening a queue with a stored refusal
        // is enough to delete the file.
        AnalyticsQueue q([&] {
            auto c = config();
            c.consent = AnalyticsConsent::Refused;
            return c;
        }());
    }
    EXPECT_FALSE(fs::exists(AnalyticsQueue::queueFile(data)));
}

// Gives the name of the nth set-aside copy. += appends to the file name itself, where / would
// start a new path component.
fs::path aside(const fs::path& data, int n) {
    fs::path p = AnalyticsQueue::queueFile(data);
    p += ".bad." + std::to_string(n);
    return p;
}

// Fills a queue with `n` events and damages one page in the middle of the file.
void damagedQueue(const AnalyticsQueueConfig& c, int n) {
    {
        // The padding makes the file large enough to have a middle far from its first pages. The
        // queue is closed before the bytes are changed, so no open connection can write over the
        // damage.
        AnalyticsQueue q(c);
        for (int i = 0; i < n; ++i)
            q.send("tick", {{"i", i}, {"pad", std::string(100, 'p')}});
        ASSERT_TRUE(q.flush(20s));
    }
    fs::path file = AnalyticsQueue::queueFile(c.dataDir);
    auto bytes = eb::readFile(file).value();
    ASSERT_GT(bytes.size(), 40u * 4096);
    // Rounds down to the start of a page: 1,000,000 bytes give 244 whole pages, then page 122,
    // then offset 499,712.
    std::size_t page = bytes.size() / 4096 / 2 * 4096;
    for (std::size_t i = 0; i < 4096; ++i)
        bytes[page + i] = static_cast<char>(0xA5 ^ (i * 7));
    ASSERT_TRUE(eb::writeFileAtomic(file, bytes));
}

TEST_F(AnalyticsQueueTest, AnUnreadableQueueIsSetAsideUnderANewNumberEachTime) {
    fs::create_directories(data);
    // The install id is unreadable too, and a new one of 36 characters has to replace it. This
    // concerns the first round; the second finds the id written by the first.
    ASSERT_TRUE(eb::writeFileAtomic(data / "analytics-install-id", std::string("not an id\n")));
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        // Round 1 fills the file with x and round 2 with y, so the copies can be told apart and an
        // overwritten one would show.
        std::string garbage(4096, static_cast<char>('w' + round));
        ASSERT_TRUE(eb::writeFileAtomic(AnalyticsQueue::queueFile(data), garbage));
        {
            AnalyticsQueue q(config());
            q.send("game_start", nullptr);
            ASSERT_TRUE(q.flush());
            EXPECT_EQ(q.installId().size(), 36u);
        }
        // Just one event in the second round as well, because the garbage replaced the queue that
        // the first round had stored.
        EXPECT_EQ(stored().size(), 1u);
        // The earlier copy is still there as it was.
        for (int n = 1; n <= round; ++n)
            EXPECT_EQ(eb::readFile(aside(data, n)).value(), std::string(4096, static_cast<char>('w' + n)));
    }
}

// One damaged page passes a look at the file's first pages. Whether the
// queue is part full (the uploads read it) or full (storing deletes from it),
// it is set aside at the start and a new queue takes the events.
TEST_F(AnalyticsQueueTest, ADamagedPageSetsTheQueueAsideAndANewOneTakesTheEvents) {
    struct Case {
        int queued;
        std::size_t cap;
    };
    for (Case k : {Case{5000, 10000}, Case{10000, 10000}}) {
        SCOPED_TRACE(k.queued);
        std::error_code ec;
        fs::remove_all(data, ec);
        auto c = config();
        c.maxQueued = k.cap;
        // Runs before the server is set, so none of these events can be uploaded and the file
        // keeps its full size.
        damagedQueue(c, k.queued);
        ebtest::Collector collector;
        collector.start();
        // Restarted after the queue was filled, so the warnings counted below come from the start
        // on the damaged file.
        eb::log::startCapture();
        c.server = collector.url();
        c.http.timeout = 5s;
        {
            AnalyticsQueue q(c);
            for (int i = 0; i < 20; ++i)
                q.send("fresh", {{"i", i}});
            ASSERT_TRUE(q.flush());
            ASSERT_TRUE(ebtest::waitFor([&] { return collector.eventsById().size() == 20; }));
            ASSERT_TRUE(ebtest::waitFor([&] { return q.stats().queued == 0; }));
        }
        EXPECT_TRUE(fs::exists(aside(data, 1)));
        // Logged once, with its reason.
        int warnings = 0;
        for (auto& l : eb::log::captured())
            if (l.text.rfind("The analytics queue", 0) == 0 && l.text.find("is damaged") != std::string::npos)
                ++warnings;
        EXPECT_EQ(warnings, 1);
        // The events in the damaged file are named tick. One of them here would mean that the old
        // file was still being read for uploads.
        for (auto& [id, e] : collector.eventsById())
            EXPECT_EQ(e["name"], "fresh");
        EXPECT_TRUE(stored().empty());
    }
}

// A collector, or a captive portal in front of it, answers the POST with a
// redirect. Only a 307 or 308 carries the body on; after any other the batch
// stays queued, even though the page it leads to answers 200.
TEST_F(AnalyticsQueueTest, ARedirectDeliversOnlyWhenItKeepsTheBody) {
    for (int code : {301, 302, 303, 307, 308}) {
        SCOPED_TRACE(code);
        std::error_code ec;
        fs::remove_all(data, ec);
        ebtest::LocalServer portal;
        // The handlers run on the server's threads while the test reads gets and bodies, so both
        // sides take this lock.
        std::mutex m;
        int gets = 0;
        std::vector<std::string> bodies;
        portal.server().Post("/collect", [&](const httplib::Request&, httplib::Response& res) {
            res.status = code;
            res.set_header("Location", "/landing");
        });
        portal.server().Get("/landing", [&](const httplib::Request&, httplib::Response& res) {
            std::lock_guard lock(m);
            ++gets;
            res.set_content("<html>Welcome to the hotel</html>", "text/html");
        });
        portal.server().Post("/landing", [&](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(m);
            bodies.push_back(req.body);
            res.status = 204;
        });
        portal.start();
        eb::log::startCapture();
        AnalyticsQueue q(config(portal.url("/collect")));
        for (int i = 0; i < 5; ++i)
            q.send("tick", {{"i", i}});
        bool keeps = code == 307 || code == 308;
        if (keeps) {
            ASSERT_TRUE(ebtest::waitFor([&] { return q.stats().uploaded == 5; }));
            std::lock_guard lock(m);
            ASSERT_EQ(bodies.size(), 1u);
            // The body has one line per event, so the five newlines show that the redirected
            // request still carried the whole batch.
            EXPECT_EQ(std::count(bodies[0].begin(), bodies[0].end(), '\n'), 5);
        } else {
            ASSERT_TRUE(ebtest::waitFor([&] {
                return eb::log::contains("Analytics upload failed (HTTP " + std::to_string(code) +
                                         "); the events stay queued and are sent later");
            }));
            // Ends the retries first, so that no further attempt can change the figures while they
            // are compared.
            q.stop();
            EXPECT_EQ(q.stats().uploaded, 0u);
            EXPECT_EQ(stored().size(), 5u);
            std::lock_guard lock(m);
            // The landing page must not be fetched at all: its 200 says nothing about the events.
            EXPECT_EQ(gets, 0);
            EXPECT_TRUE(bodies.empty());
        }
    }
}

// A batch the collector refuses as such is set aside, once, with its answer,
// and the events behind it go on; a server error is retried instead.
TEST_F(AnalyticsQueueTest, ARefusedBatchIsSetAsideAndTheRestGoOn) {
    for (int code : {400, 413, 422, 500}) {
        SCOPED_TRACE(code);
        std::error_code ec;
        fs::remove_all(data, ec);
        ebtest::Collector collector;
        int refusals = 0;
        collector.refuseWith([&](const httplib::Request& req, httplib::Response& res) {
            // Returning 0 lets the collector take the batch as usual. The limit of two refusals
            // matters for code 500, where the same batch comes back and is accepted on the third
            // try.
            if (req.body.find("\"poison\"") == std::string::npos || refusals >= 2) return 0;
            ++refusals;
            res.set_content("column params: cannot parse", "text/plain");
            return code;
        });
        collector.start();
        eb::log::startCapture();
        auto c = config(collector.url());
        // In batches of five, event 7 shares its upload with 5, 6, 8 and 9. The whole batch is set
        // aside, which leaves 10 events delivered and puts the poison at index 2 of the rejected
        // ones.
        c.batchSize = 5;
        c.http.timeout = 5s;
        {
            AnalyticsQueue q(c);
            for (int i = 0; i < 15; ++i)
                q.send(i == 7 ? "poison" : "tick", {{"i", i}});
            ASSERT_TRUE(q.flush());
            if (code == 500) {
                // Sent again until it is taken.
                ASSERT_TRUE(ebtest::waitFor([&] { return collector.eventsById().size() == 15; }));
                ASSERT_TRUE(ebtest::waitFor([&] { return q.stats().queued == 0; }));
                EXPECT_EQ(q.stats().rejected, 0u);
                // Leaves the scope and ends this round, as a server error sets nothing aside and
                // the checks on rejected events do not apply.
                continue;
            }
            ASSERT_TRUE(ebtest::waitFor([&] { return q.stats().queued == 0; }));
            EXPECT_EQ(collector.eventsById().size(), 10u);
            EXPECT_EQ(q.stats().rejected, 5u);
            // A refused batch must not be offered again. The collector would have refused it a
            // second time, so a retry would show here as 2.
            EXPECT_EQ(refusals, 1);
        }
        std::string error;
        auto rejected = AnalyticsQueue::readRejected(data, error);
        EXPECT_EQ(error, "");
        ASSERT_EQ(rejected.size(), 5u);
        EXPECT_EQ(rejected[2].name, "poison");
        EXPECT_EQ(eb::log::count("The analytics collector refused 5 events (HTTP " + std::to_string(code) +
                                 ": column params: cannot parse); they are set aside in the queue's rejected "
                                 "table and the rest go on"),
                  1);
    }
}

// "Slow down": the next try waits as long as the collector asks (up to an hour).
TEST_F(AnalyticsQueueTest, TooManyRequestsAndUnavailableHonourRetryAfter) {
    // The delay must be at least least and below most. The upper limit lies a little above the
    // expected value, the lower one allows for time that has already passed.
    struct Case {
        int status;
        std::string retryAfter;
        std::chrono::seconds least, most;
    };
    char date[64];
    // Retry-After may also carry a date, which HTTP gives in GMT. The wait is then computed from
    // the clock, so the row accepts 100 to 121 seconds instead of exactly 120.
    std::time_t inTwoMinutes = std::time(nullptr) + 120;
    std::tm utc{};
    gmtime_r(&inTwoMinutes, &utc);
    std::strftime(date, sizeof date, "%a, %d %b %Y %H:%M:%S GMT", &utc);
    // 99999999 seconds are cut to one hour. A missing value and the unreadable "soon" both fall
    // back to the usual delay, which config() keeps at 100 ms or less, well under the limit of one
    // second.
    const Case cases[] = {
        {429, "600", 600s, 601s},        {503, date, 100s, 121s},
        {503, "99999999", 3600s, 3601s}, {503, "", 0s, 1s}, // the usual back-off
        {429, "soon", 0s, 1s},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(std::to_string(k.status) + " " + k.retryAfter);
        ebtest::Collector collector;
        collector.refuseWith([&](const httplib::Request&, httplib::Response& res) {
            if (!k.retryAfter.empty()) res.set_header("Retry-After", k.retryAfter);
            return k.status;
        });
        collector.start();
        AnalyticsQueue q(config(collector.url()));
        q.send("tick", nullptr);
        // retryIn stays at zero until the first answer has been handled, so reading it straight
        // after send() would be too early.
        ASSERT_TRUE(ebtest::waitFor([&] { return q.stats().retryIn.count() > 0; }));
        EXPECT_GE(q.stats().retryIn, k.least);
        EXPECT_LT(q.stats().retryIn, k.most);
    }
}

// Extra headers from the settings reach the collector and never the log;
// the bodies go compressed until the collector says it cannot take them.
TEST_F(AnalyticsQueueTest, HeadersFromTheSettingsAndCompressedBodies) {
    for (bool takesGzip : {true, false}) {
        SCOPED_TRACE(takesGzip);
        std::error_code ec;
        fs::remove_all(data, ec);
        ebtest::giveConsent(data);
        ebtest::Collector collector;
        collector.refuseWith([&](const httplib::Request& req, httplib::Response&) {
            // Refuses compressed bodies alone, so the same events get through once they are sent
            // plain. Nothing may be lost or set aside because of the 415.
            return !takesGzip && req.get_header_value("Content-Encoding") == "gzip" ? 415 : 0;
        });
        collector.start();
        eb::log::startCapture();
        Json settings = {
            {"analyticsGzip", true},
            {"analyticsHeaders", {{"Authorization", "Bearer s3cret-token"}, {"X-Game", "emberball"}}}};
        {
            auto q = eb::services::makeAnalyticsQueue(settings, data, collector.url(),
                                                      eb::services::AnalyticsConsent::Granted);
            for (int i = 0; i < 3; ++i)
                q->send("tick", {{"i", i}});
            ASSERT_TRUE(ebtest::waitFor([&] { return collector.eventsById().size() == 3; }));
        }
        EXPECT_EQ(collector.lastHeader("Authorization"), "Bearer s3cret-token");
        EXPECT_EQ(collector.lastHeader("X-Game"), "emberball");
        // This is the last request. After a 415 it has to be the uncompressed one, where the
        // header is absent and reads as empty.
        EXPECT_EQ(collector.lastHeader("Content-Encoding"), takesGzip ? "gzip" : "");
        EXPECT_EQ(collector.lastHeader("Content-Type"), "application/x-ndjson");
        EXPECT_EQ(
            eb::log::contains(
                "The analytics collector does not take compressed uploads (HTTP 415); they go uncompressed"),
            !takesGzip);
        // Searches for a fragment of the token, so a shortened or partly masked form in the log
        // would be found as well.
        for (auto& l : eb::log::captured())
            EXPECT_EQ(l.text.find("s3cret"), std::string::npos) << l.text;
    }
}

} // namespace

// Another program holds the queue locked while the game quits: quitting waits
// a little, then keeps the events beside the queue, and the next start stores them.
TEST(AnalyticsQueueLocked, EventsThatCannotBeStoredAtQuitWaitForTheNextStart) {
    ebtest::TempDir tmp{"analytics_locked"};
    fs::path data = tmp.path();
    AnalyticsQueueConfig c;
    c.dataDir = data;
    c.storeEvery = 5ms;
    // Limits how long the quit waits for the lock, so the test reaches the fallback file quickly.
    c.quitWait = 300ms;
    {
        // Creates the queue file and its meta table, which the other process writes to below. This
        // queue is closed before the fork, because SQLite connections must not be carried into a
        // child process.
        AnalyticsQueue q(c);
        q.send("before", nullptr);
        ASSERT_TRUE(q.flush());
    }
    // ready carries the child's report that it holds the lock, release the parent's signal to let
    // go. Using pipes for both keeps the order independent of timing.
    int ready[2], release[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    pid_t holder = ::fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        sqlite3* db = nullptr;
        // BEGIN EXCLUSIVE keeps other connections from writing until the transaction ends. It is
        // never committed, so the inserted row disappears with the process.
        bool ok = sqlite3_open(AnalyticsQueue::queueFile(data).c_str(), &db) == SQLITE_OK &&
                  sqlite3_exec(db, "BEGIN EXCLUSIVE; INSERT INTO meta VALUES('held', '1')", nullptr, nullptr,
                               nullptr) == SQLITE_OK;
        char b = ok ? 'y' : 'n';
        (void)!::write(ready[1], &b, 1);
        (void)!::read(release[0], &b, 1); // until the test lets go
        // Ends the child on the spot. Returning into the test would destroy its copy of tmp, which
        // stands for the same folder, and run the remaining tests a second time.
        std::_Exit(0);
    }
    char b = 0;
    // Blocks until the child has reported, so the next queue cannot open the file before it is
    // locked.
    ASSERT_EQ(::read(ready[0], &b, 1), 1);
    ASSERT_EQ(b, 'y');
    eb::log::startCapture();
    std::string session;
    {
        AnalyticsQueue q(c);
        session = q.sessionId();
        for (int i = 0; i < 3; ++i)
            q.send("during", {{"i", i}});
        // Storing cannot succeed while the lock is held, so flush() gives up after its 200 ms and
        // says so. The events are still in memory and are saved by the quit that follows.
        EXPECT_FALSE(q.flush(200ms));
    }
    EXPECT_TRUE(
        eb::log::contains("3 analytics events could not be stored (database is locked); they are kept in " +
                          AnalyticsQueue::unsavedFile(data).string() + " for the next start"));
    EXPECT_TRUE(fs::exists(AnalyticsQueue::unsavedFile(data)));
    (void)!::write(release[1], "x", 1);
    // Waits for the child to be gone, and its lock with it, before the next queue starts.
    int status = 0;
    ::waitpid(holder, &status, 0);
    eb::log::stopCapture();
    {
        AnalyticsQueue q(c);
        q.send("after", nullptr);
        ASSERT_TRUE(q.flush());
    }
    std::string error;
    auto events = AnalyticsQueue::readStored(data, error);
    // One event from before the lock, three from during it and one from after. The recovered
    // events come ahead of the new one, so the order of sending is kept.
    ASSERT_EQ(events.size(), 5u) << error;
    EXPECT_EQ(events[1].name, "during");
    // The recovered events keep the session they were sent in and do not take on that of the run
    // that stored them.
    EXPECT_EQ(events[1].sessionId, session);
    EXPECT_EQ(events[3].params, Json({{"i", 2}}));
    EXPECT_EQ(events[4].name, "after");
    // Has to be gone once its events are in the queue, or the following start would store them a
    // second time.
    EXPECT_FALSE(fs::exists(AnalyticsQueue::unsavedFile(data)));
}
