#pragma once
// The game's real analytics sink. send() only appends to a buffer in memory;
// a worker thread writes the events to a durable queue in the data folder
// ("analytics.sqlite"); when a collector is set, a second one uploads them in
// batches as NDJSON, deleting each batch only after a 2xx answer to the POST
// itself. An upload that fails is retried later with a growing delay (or when
// Retry-After says), so delivery is at least once: collectors drop repeats by
// "event_id". A batch the collector refuses outright (400, 413, 422) is set
// aside in the queue file's "rejected" table. Nothing is stored before the
// player agreed; a refusal forgets everything queued.
#include "platform/services/analytics.hpp"
#include "platform/services/http.hpp"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace eb::services {

struct AnalyticsQueueConfig {
    std::filesystem::path dataDir; // holds the queue and the install id
    std::string server;            // collector address; empty: events stay on this device
    bool enabled = true;           // false: nothing is recorded at all
    std::size_t maxQueued = 10000; // beyond it the oldest events are dropped
    std::size_t batchSize = 100;   // events per upload
    std::chrono::milliseconds retryFirst{2000};
    std::chrono::milliseconds retryMax{std::chrono::minutes(5)};
    std::chrono::milliseconds storeEvery{25}; // how often the worker looks for new events
    // How long quitting waits for a queue that another program holds locked;
    // what still cannot be stored then is kept beside it for the next start.
    std::chrono::milliseconds quitWait{1500};
    AnalyticsConsent consent = AnalyticsConsent::Granted;
    bool optedOut = false; // the installation said no: consent can never be granted
    bool gzip = false;     // compress uploads (dropped for the run when the collector answers 415)
    std::string gameVersion, platform; // carried by every event; empty: this game's
    http::Options http;                // its headers go with every upload and are never logged
};

struct AnalyticsQueueStats {
    std::size_t pending = 0;    // sent, not yet stored
    std::size_t queued = 0;     // stored, not yet accepted by the collector
    std::uint64_t dropped = 0;  // dropped as the queue was full, over all runs
    std::uint64_t uploaded = 0; // accepted by the collector in this run
    std::uint64_t rejected = 0; // refused outright by the collector in this run, set aside
    bool storageOk = false;     // the queue file is open
    // Until the next upload may be tried, after a failure (zero when none is waiting).
    std::chrono::milliseconds retryIn{0};
};

// One stored event, as the collector receives it.
struct QueuedEvent {
    std::string eventId, installId, sessionId, time, name;
    nlohmann::json params;
    std::string gameVersion, platform;
    // One line of an upload. "params" goes as JSON text, so that a collector
    // with a fixed schema stores it in a text column.
    nlohmann::json toJson() const;
};

class AnalyticsQueue final : public AnalyticsSink {
public:
    explicit AnalyticsQueue(AnalyticsQueueConfig config);
    ~AnalyticsQueue() override; // stop()
    AnalyticsQueue(const AnalyticsQueue&) = delete;
    AnalyticsQueue& operator=(const AnalyticsQueue&) = delete;

    AnalyticsResult send(const std::string& name, const nlohmann::json& params) override;
    void setConsent(AnalyticsConsent consent) override;
    bool optedOut() const override { return config_.optedOut; }

    // Waits until every event sent so far is stored; false on timeout or when storing failed.
    bool flush(std::chrono::milliseconds timeout = std::chrono::seconds(2));
    // Stores what is pending, cancels an upload under way and ends the workers.
    // Events not yet accepted stay queued for the next run.
    void stop();

    // Uploads what is queued now, without waiting out a retry delay: every
    // queue of the program (the page calls it when it is hidden, since the
    // browser may close it at any moment). Any thread.
    static void uploadNow();

    AnalyticsQueueStats stats() const;
    const std::string& sessionId() const { return sessionId_; }
    // The install id is read or made by the worker; empty until it started.
    std::string installId() const;

    // The queue file of a data folder, oldest first (tests and tools).
    static std::vector<QueuedEvent> readStored(const std::filesystem::path& dataDir, std::string& error);
    // The batches the collector refused, as they were set aside.
    static std::vector<QueuedEvent> readRejected(const std::filesystem::path& dataDir, std::string& error);
    static std::filesystem::path queueFile(const std::filesystem::path& dataDir);
    // Events that could not be stored at quit, for the next start.
    static std::filesystem::path unsavedFile(const std::filesystem::path& dataDir);

private:
    struct Pending {
        std::string name;
        nlohmann::json params;
        std::int64_t timeMs;
        std::string session; // empty: this run's
    };
    class Store;

    void run();        // stores what is sent
    void runUploads(); // sends what is stored
    // Stops all uploads of the queue file and deletes it with what belongs to it.
    bool forget(Store& store); // true when there was something to delete
    // Keeps events that could not be stored for the next start; false with `why` when it could not.
    bool keepUnsaved(const std::deque<Pending>& events, std::string& why);

    AnalyticsQueueConfig config_;
    std::string sessionId_;

    mutable std::mutex mutex_;
    std::condition_variable wake_, stored_, upload_;
    std::deque<Pending> pending_;
    std::uint64_t sentCount_ = 0, storedCount_ = 0; // for flush()
    bool flushWanted_ = false, stopping_ = false, started_ = false;
    bool uploadNow_ = false; // uploadNow(): the next upload goes at once
    AnalyticsConsent consent_;
    bool consentChanged_ = false;
    bool checkWanted_ = false;              // the uploads could not read the queue
    std::uint64_t generation_ = 0;          // a new queue file: the uploads reopen theirs
    std::atomic<std::int64_t> giveUpAt_{0}; // steady ms when quitting stops waiting for a lock
    std::uint64_t unsavedDrops_ = 0;        // dropped before they reached the queue
    AnalyticsQueueStats stats_;             // as the worker last saw the queue
    std::string installId_;
    std::atomic<bool> cancel_{false};
    std::thread worker_;
};

// The sink the game installs at start-up, from the settings `analytics` and
// `analyticsServer` and the command line's override (empty: the setting).
// Logs what it chose and why. A disabled or bad configuration still gives a
// sink (one that records nothing).
// `consent` is the player's stored answer; a non-empty `optedOutBy` (what the
// installation turned analytics off with, named in the log) does as a refusal does.
// Optional settings: `analyticsHeaders` (an object of header names and texts,
// for example an authorisation token) and `analyticsGzip`.
std::unique_ptr<AnalyticsQueue> makeAnalyticsQueue(const nlohmann::json& settings,
                                                   const std::filesystem::path& dataDir,
                                                   const std::string& serverOverride,
                                                   AnalyticsConsent consent = AnalyticsConsent::Unasked,
                                                   const std::string& optedOutBy = {});

// "http://..." or "https://..." with a host.
bool isWebAddress(const std::string& url);

} // namespace eb::services
