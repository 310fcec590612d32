/*
 * Stores analytics events in a SQLite file and uploads them from there, so that they outlast the
 * process and a missing network. send() puts an event into pending_ in memory; run(), on the
 * worker thread, moves pending events to disk at intervals or when flush() asks. runUploads(), on
 * a second thread, posts the oldest stored batch and deletes it once accepted. The threads share
 * counters and flags under mutex_, and each has its own connection to the file. stop() ends both
 * threads, and the destructor calls it.
 */
#include "platform/services/analytics_queue.hpp"

#include "platform/core/files.hpp"
#include "platform/core/log.hpp"

#include <sqlite3.h>
#include <uuid/uuid.h>

#include <algorithm>
#include <cctype>
#include <ctime>
#include <random>
#include <utility>

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace eb::services {

namespace {

std::string newUuid() {
    uuid_t id;
    uuid_generate_random(id);
    // 36 characters and the terminating zero.
    char text[37];
    uuid_unparse_lower(id, text);
    return text;
}

bool isUuid(const std::string& text) {
    uuid_t id;
    // The length is checked on the string itself, because uuid_parse stops at the first zero byte.
    return text.size() == 36 && uuid_parse(text.c_str(), id) == 0;
}

// "2026-12-24T17:40:00.123Z"
std::string isoTime(std::int64_t ms) {
    // Whole seconds go through gmtime_r and the remainder is appended by hand, as strftime knows
    // no milliseconds: 1500 gives second 1 and ".500Z".
    std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[32];
    std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
    std::snprintf(text + n, sizeof text - n, ".%03dZ", static_cast<int>(ms % 1000));
    return text;
}

std::int64_t nowMs() {
    using namespace std::chrono;
    // Wall-clock time, since it ends up as a date in the event. The waits further down use
    // steady_clock, which a changed system clock does not move.
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// Owns one prepared statement and finalizes it at the end of the scope. If preparing fails, s
// stays null and the bool test is false, so callers test it before binding. Parameters count from
// 1, columns from 0.
struct Statement {
    sqlite3_stmt* s = nullptr;
    Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &s, nullptr); }
    ~Statement() { sqlite3_finalize(s); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    explicit operator bool() const { return s != nullptr; }
    void text(int i, const std::string& v) {
        // SQLITE_TRANSIENT makes SQLite copy the text at once, so a temporary such as the result
        // of newUuid() may be bound.
        sqlite3_bind_text(s, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    }
    void integer(int i, std::int64_t v) { sqlite3_bind_int64(s, i, v); }
    std::string column(int i) {
        const unsigned char* t = sqlite3_column_text(s, i);
        return t ? std::string(reinterpret_cast<const char*>(t),
                               static_cast<std::size_t>(sqlite3_column_bytes(s, i)))
                 : "";
    }
};

// AUTOINCREMENT never hands out a seq again, even after its row is deleted. Uploads depend on
// this: they delete by a range of seq, and an event stored during the upload always lies above
// that range.
const char* kSchema = "CREATE TABLE IF NOT EXISTS events("
                      " seq INTEGER PRIMARY KEY AUTOINCREMENT,"
                      " event_id TEXT NOT NULL UNIQUE,"
                      " install_id TEXT NOT NULL,"
                      " session_id TEXT NOT NULL,"
                      " time TEXT NOT NULL,"
                      " name TEXT NOT NULL,"
                      " params TEXT NOT NULL);"
                      "CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value TEXT NOT NULL);";

} // namespace

// A collector receives these keys; the id and time are the stored ones, so an event that is sent
// again looks the same as before.
Json QueuedEvent::toJson() const {
    return Json{{"event_id", eventId}, {"install_id", installId}, {"session_id", sessionId}, {"time", time},
                {"name", name},        {"params", params}};
}

fs::path AnalyticsQueue::queueFile(const fs::path& dataDir) {
    return dataDir / "analytics.sqlite";
}

// The queue file. Used by the worker only.
class AnalyticsQueue::Store {
public:
    // A Store has no lock of its own. run(), runUploads() and readAll() each make one, and they
    // meet only in the file, where SQLite's locks keep them apart.
    explicit Store(fs::path file) : file_(std::move(file)) {}
    ~Store() { close(); }

    bool ready() const { return db_ != nullptr; }
    std::size_t count() const { return count_; }
    std::uint64_t dropped() const { return dropped_; }
    const std::string& error() const { return error_; }

    // Opens or creates the queue. With `mend`, an unreadable file is set aside and a new one started.
    bool open(bool mend) {
        if (db_) return true;
        std::error_code ec;
        // An error here is not checked, because opening the file then fails and reports it.
        fs::create_directories(file_.parent_path(), ec);
        int code = tryOpen();
        // Only these two codes mean that the content itself is damaged. Other failures, such as a
        // locked file or a full disk, leave the queue where it is for a later attempt.
        if (mend && (code == SQLITE_NOTADB || code == SQLITE_CORRUPT)) {
            fs::path aside = file_;
            aside += ".bad";
            log::warning("The analytics queue " + file_.string() + " is unreadable (" + error_ +
                         "); it was moved to " + aside.string() + " and a new queue started");
            fs::rename(file_, aside, ec);
            // The side files belong to the file just moved away; left behind, they could be taken
            // for those of the new database.
            for (const char* extra : {"-wal", "-shm"}) {
                fs::path f = file_;
                f += extra;
                fs::remove(f, ec);
            }
            code = tryOpen();
        }
        return code == SQLITE_OK;
    }

    // One transaction: the new events, then the oldest dropped past `cap`.
    // `earlierDrops` were dropped before they reached the queue; they are counted with the rest.
    bool insert(const std::deque<Pending>& batch, const std::string& installId, const std::string& sessionId,
                std::size_t cap, std::uint64_t earlierDrops, std::uint64_t& droppedNow) {
        droppedNow = 0;
        // IMMEDIATE takes the write lock at the start, so the uploading connection cannot delete
        // rows between the count and the trimming.
        if (!exec("BEGIN IMMEDIATE")) return false;
        count_ = countRows(); // the uploads delete from it too
        {
            Statement add(db_, "INSERT INTO events(event_id, install_id, session_id, time, name, params)"
                               " VALUES(?, ?, ?, ?, ?, ?)");
            if (!add) return rollback();
            for (const auto& e : batch) {
                add.text(1, newUuid());
                add.text(2, installId);
                add.text(3, sessionId);
                add.text(4, isoTime(e.timeMs));
                add.text(5, e.name);
                // Bytes that are not valid UTF-8 are replaced; with the default handler dump()
                // would throw and end the worker thread.
                add.text(6, e.params.dump(-1, ' ', false, Json::error_handler_t::replace));
                if (sqlite3_step(add.s) != SQLITE_DONE) return rollback();
                // A reset keeps the bindings, but the next round overwrites all six.
                sqlite3_reset(add.s);
            }
        }
        // With a cap of 100, 98 rows stored and 5 new ones, total is 103, so the 3 lowest seq go
        // and 100 rows remain. The new events are already in the table, so a batch larger than the
        // cap loses its own oldest ones too.
        std::size_t total = count_ + batch.size();
        if (total > cap) {
            droppedNow = total - cap;
            Statement drop(db_,
                           "DELETE FROM events WHERE seq IN (SELECT seq FROM events ORDER BY seq LIMIT ?)");
            if (!drop) return rollback();
            drop.integer(1, static_cast<std::int64_t>(droppedNow));
            if (sqlite3_step(drop.s) != SQLITE_DONE) return rollback();
        }
        droppedNow += earlierDrops;
        if (droppedNow > 0) {
            Statement keep(db_, "INSERT OR REPLACE INTO meta(key, value) VALUES('dropped', ?)");
            if (!keep) return rollback();
            // The total is saved in the same transaction as the rows, so a rollback undoes both.
            // The members change only after the commit, which keeps them equal to the file.
            keep.text(1, std::to_string(dropped_ + droppedNow));
            if (sqlite3_step(keep.s) != SQLITE_DONE) return rollback();
        }
        if (!exec("COMMIT")) return rollback();
        count_ = std::min(total, cap);
        dropped_ += droppedNow;
        return true;
    }

    // The oldest `n` events and the range of their sequence numbers.
    std::vector<QueuedEvent> oldest(std::size_t n, std::int64_t& first, std::int64_t& last) {
        // If nothing is read, first and last keep the caller's values, so the result must be
        // tested for empty before the range is used.
        std::vector<QueuedEvent> out;
        Statement q(db_, "SELECT seq, event_id, install_id, session_id, time, name, params FROM events"
                         " ORDER BY seq LIMIT ?");
        if (!q) return out;
        q.integer(1, static_cast<std::int64_t>(n));
        while (sqlite3_step(q.s) == SQLITE_ROW) {
            std::int64_t seq = sqlite3_column_int64(q.s, 0);
            if (out.empty()) first = seq;
            last = seq;
            // Parsing without exceptions yields a discarded value for damaged text; the event is
            // then kept with empty params and does not block those behind it.
            Json params = Json::parse(q.column(6), nullptr, false);
            if (!params.is_object()) params = Json::object();
            out.push_back(
                {q.column(1), q.column(2), q.column(3), q.column(4), q.column(5), std::move(params)});
        }
        return out;
    }

    // Deletes both ends and what lies between. Rows that insert() trimmed while the upload ran are
    // simply gone already, and the call still succeeds.
    bool remove(std::int64_t first, std::int64_t last) {
        Statement del(db_, "DELETE FROM events WHERE seq BETWEEN ? AND ?");
        if (!del) return false;
        del.integer(1, first);
        del.integer(2, last);
        if (sqlite3_step(del.s) != SQLITE_DONE) return fail();
        count_ = countRows();
        return true;
    }

    void close() {
        if (db_) sqlite3_close_v2(db_);
        db_ = nullptr;
    }

    static std::vector<QueuedEvent> readAll(const fs::path& file, std::string& error) {
        std::vector<QueuedEvent> out;
        // Opening creates a missing file, so without this test a mere read would leave an empty
        // queue behind.
        if (!fs::exists(file)) {
            error = file.string() + " does not exist";
            return out;
        }
        Store s(file);
        // Opened without mending: a reader reports a damaged file but does not move it.
        if (!s.open(false)) {
            error = s.error();
            return out;
        }
        std::int64_t first = 0, last = 0;
        return s.oldest(s.count() + 1, first, last);
    }

private:
    // Opens the file, sets up the connection and loads the counters. On failure the connection is
    // closed again, so a non-null db_ means a usable queue and ready() can rely on it.
    int tryOpen() {
        close();
        int code = sqlite3_open_v2(file_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (code == SQLITE_OK) {
            // The storing and the uploading connection can collide; either waits up to two seconds
            // for the other's lock before its call fails.
            sqlite3_busy_timeout(db_, 2000);
            // WAL with NORMAL sync: a committed event survives the process being killed.
            Statement wal(db_, "PRAGMA journal_mode=WAL");
            if (!wal || sqlite3_step(wal.s) != SQLITE_ROW || wal.column(0) != "wal") {
                code = sqlite3_errcode(db_);
                if (code == SQLITE_OK || code == SQLITE_ROW) code = SQLITE_ERROR;
            }
        }
        // This setting belongs to the connection, not the file, so it is made at each open.
        if (code == SQLITE_OK &&
            sqlite3_exec(db_, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr) != SQLITE_OK)
            code = sqlite3_errcode(db_);
        if (code == SQLITE_OK && sqlite3_exec(db_, kSchema, nullptr, nullptr, nullptr) != SQLITE_OK)
            code = sqlite3_errcode(db_);
        if (code == SQLITE_OK) {
            count_ = countRows();
            Statement d(db_, "SELECT value FROM meta WHERE key = 'dropped'");
            dropped_ = 0;
            if (d && sqlite3_step(d.s) == SQLITE_ROW)
                dropped_ = std::strtoull(d.column(0).c_str(), nullptr, 10);
            error_.clear();
            return SQLITE_OK;
        }
        // The message is copied before close(), since it belongs to the connection. Without a
        // connection, the code alone has to supply the text.
        error_ = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(code);
        close();
        return code;
    }

    std::size_t countRows() {
        Statement c(db_, "SELECT COUNT(*) FROM events");
        return c && sqlite3_step(c.s) == SQLITE_ROW ? static_cast<std::size_t>(sqlite3_column_int64(c.s, 0))
                                                    : 0;
    }

    bool exec(const char* sql) {
        return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK || fail();
    }
    bool fail() {
        // Returns false so that a caller can record the message and leave in one statement.
        error_ = sqlite3_errmsg(db_);
        return false;
    }
    bool rollback() {
        // The message is taken first, because the ROLLBACK would replace it with its own outcome.
        fail();
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    }

    fs::path file_;
    sqlite3* db_ = nullptr;
    // Counted at open, insert and remove through this connection; deletions by the other
    // connection show up only at the next of these.
    std::size_t count_ = 0;
    std::uint64_t dropped_ = 0;
    std::string error_;
};

AnalyticsQueue::AnalyticsQueue(AnalyticsQueueConfig config)
    : config_(std::move(config)), sessionId_(newUuid()) {
    // With a cap of 0, send() would pop from an empty deque; with a batch size of 0, the uploader
    // would never read an event.
    config_.maxQueued = std::max<std::size_t>(config_.maxQueued, 1);
    config_.batchSize = std::max<std::size_t>(config_.batchSize, 1);
    // Points into this object, so it is set after the config has been moved in. stop() sets the
    // flag.
    config_.http.cancel = &cancel_;
    if (!config_.enabled) return;
    started_ = true;
    worker_ = std::thread([this] { run(); });
}

AnalyticsQueue::~AnalyticsQueue() {
    stop();
}

AnalyticsResult AnalyticsQueue::send(const std::string& name, const Json& params) {
    // Checked before anything else, so a malformed event is reported as such even while analytics
    // are off.
    if (name.empty() || !(params.is_object() || params.is_null())) return AnalyticsResult::InvalidEvent;
    if (!config_.enabled) return AnalyticsResult::Disabled;
    // Stamped at the call, so an event that waits in memory keeps the time it was sent.
    std::int64_t time = nowMs();
    std::lock_guard lock(mutex_);
    if (!started_ || stopping_) return AnalyticsResult::NotStarted;
    // Memory stays bounded too while the worker is behind or has no storage;
    // the worker reports these drops with its own.
    if (pending_.size() >= config_.maxQueued) {
        pending_.pop_front();
        ++unsavedDrops_;
    }
    pending_.push_back({name, params.is_null() ? Json::object() : params, time});
    // Counts accepted events, including those dropped later; flush() measures its progress against
    // it.
    ++sentCount_;
    return AnalyticsResult::Ok;
}

// Waits until the worker has handled what was sent before this call. If sentCount_ is 7, a storing
// pass that began with at least 7 accepted events ends the wait. A failed pass ends it too, and
// storageOk then turns the result to false. After a timeout the events remain with the worker.
bool AnalyticsQueue::flush(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    if (!started_) return false;
    std::uint64_t target = sentCount_;
    flushWanted_ = true;
    wake_.notify_all();
    bool done = stored_.wait_for(lock, timeout, [&] { return storedCount_ >= target; });
    return done && stats_.storageOk;
}

void AnalyticsQueue::stop() {
    {
        std::lock_guard lock(mutex_);
        if (!started_ || stopping_) return;
        // From here on send() refuses new events, so the worker's last passes have a fixed set to
        // store.
        stopping_ = true;
    }
    cancel_ = true;
    wake_.notify_all();
    upload_.notify_all();
    // Joined without holding mutex_, which the worker needs for its last passes.
    if (worker_.joinable()) worker_.join();
    std::lock_guard lock(mutex_);
    started_ = false;
    stored_.notify_all();
}

AnalyticsQueueStats AnalyticsQueue::stats() const {
    std::lock_guard lock(mutex_);
    AnalyticsQueueStats s = stats_;
    s.pending = pending_.size();
    // Adds the drops from memory that the worker has not yet taken over into the stored total.
    s.dropped += unsavedDrops_;
    return s;
}

std::string AnalyticsQueue::installId() const {
    // run() assigns the id when it starts, so it is not set before that, nor at all while
    // analytics are disabled.
    std::lock_guard lock(mutex_);
    return installId_;
}

std::vector<QueuedEvent> AnalyticsQueue::readStored(const fs::path& dataDir, std::string& error) {
    return Store::readAll(queueFile(dataDir), error);
}

namespace {

// Kept in its own file so that it outlives a queue that had to be set aside.
std::string loadInstallId(const fs::path& dataDir) {
    fs::path file = dataDir / "analytics-install-id";
    if (auto text = readFile(file)) {
        // The file holds the id and a line break; only the first line is read.
        std::string id = text->substr(0, text->find_first_of("\r\n"));
        // Damaged text is not used: a new id is made and written over it.
        if (isUuid(id)) return id;
    }
    std::string id = newUuid();
    std::string error;
    if (!writeFileAtomic(file, id + "\n", &error))
        log::warning("The analytics install id could not be saved: " + error);
    // If saving failed, the id still serves this run, and the next run makes another.
    return id;
}

} // namespace

void AnalyticsQueue::run() {
    std::string installId = loadInstallId(config_.dataDir);
    {
        std::lock_guard lock(mutex_);
        installId_ = installId;
    }
    Store store(queueFile(config_.dataDir));
    bool storageWarned = false;
    auto nextOpen = std::chrono::steady_clock::now();
    auto ensureOpen = [&] {
        // After a failed attempt the next one waits five seconds, so storing passes in between
        // return quickly and keep their events in memory.
        if (store.ready() || std::chrono::steady_clock::now() < nextOpen) return store.ready();
        if (store.open(true)) {
            if (storageWarned)
                log::info("The analytics queue " + queueFile(config_.dataDir).string() + " works again");
            storageWarned = false;
        } else {
            nextOpen = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            if (!storageWarned)
                log::error("The analytics queue " + queueFile(config_.dataDir).string() +
                           " cannot be opened (" + store.error() + "); events are kept in memory for now");
            storageWarned = true;
        }
        std::lock_guard lock(mutex_);
        stats_.storageOk = store.ready();
        stats_.queued = store.count();
        stats_.dropped = store.dropped();
        // The uploader may be waiting for storageOk, or for rows left from an earlier run.
        upload_.notify_all();
        return store.ready();
    };

    bool fullWarned = false, insertWarned = false;
    auto storeNow = [&] {
        std::deque<Pending> batch;
        std::uint64_t upto = 0, earlierDrops = 0;
        {
            std::lock_guard lock(mutex_);
            // The swap empties pending_ in one step, so send() is not held up by the disk. The
            // count is read under the same lock and thus matches exactly the events taken.
            batch.swap(pending_);
            upto = sentCount_;
            flushWanted_ = false;
            earlierDrops = std::exchange(unsavedDrops_, 0);
        }
        bool ok = true;
        std::uint64_t droppedNow = 0;
        // An empty batch has no drops to record: each place that raises unsavedDrops_ leaves at
        // least one event in pending_.
        if (!batch.empty()) {
            ok = ensureOpen() &&
                 store.insert(batch, installId, sessionId_, config_.maxQueued, earlierDrops, droppedNow);
            if (!ok && store.ready() && !insertWarned) {
                insertWarned = true;
                log::error("Analytics events could not be stored (" + store.error() +
                           "); they are kept in memory for now");
            }
            if (ok) insertWarned = false;
        }
        // Once for each time the queue fills up.
        if (droppedNow > 0 && !fullWarned)
            log::warning("The analytics queue is full (" + std::to_string(config_.maxQueued) +
                         " events); the oldest are dropped (" + std::to_string(store.dropped()) +
                         " dropped so far)");
        // Stays set until the count is below the cap again, so a queue that remains full does not
        // warn at each pass.
        fullWarned = (fullWarned || droppedNow > 0) && !(store.ready() && store.count() < config_.maxQueued);
        std::lock_guard lock(mutex_);
        if (!ok) {
            // Back in front of what came meanwhile, still within the cap.
            unsavedDrops_ += earlierDrops;
            // Taking from the back keeps the order and gives up the oldest. With a cap of 3, batch
            // a, b, c and a newer d, the result is b, c, d, and a counts as dropped.
            while (!batch.empty() && pending_.size() < config_.maxQueued) {
                pending_.push_front(std::move(batch.back()));
                batch.pop_back();
            }
            unsavedDrops_ += batch.size();
        }
        if (store.ready()) {
            stats_.queued = store.count();
            stats_.dropped = store.dropped();
        }
        stats_.storageOk = store.ready() && ok;
        // Moves on after a failure as well, otherwise flush() would sit out its whole timeout
        // while the disk is unusable.
        storedCount_ = upto;
        stored_.notify_all();
        if (ok && !batch.empty()) upload_.notify_all();
    };

    // Uploads run on a thread of their own: a collector that never answers
    // must not keep new events from reaching the disk.
    std::thread uploader;
    if (!config_.server.empty()) uploader = std::thread([this] { runUploads(); });

    // Opened before the first wait, so that events from an earlier run can be uploaded without a
    // new one being sent.
    ensureOpen();
    for (;;) {
        bool stop = false;
        {
            std::unique_lock lock(mutex_);
            // A timeout also leads to a storing pass; that is the regular interval.
            wake_.wait_for(lock, config_.storeEvery, [&] { return stopping_ || flushWanted_; });
            stop = stopping_;
        }
        // Runs once more after a stop was seen, to store what was accepted before it.
        storeNow();
        if (stop) break;
    }
    if (uploader.joinable()) uploader.join();
    // A last attempt for events that the previous pass had to put back.
    storeNow();
    std::uint64_t dropped = stats().dropped;
    if (dropped > 0)
        log::info("Analytics: " + std::to_string(dropped) + " events dropped so far (queue full)");
}

void AnalyticsQueue::runUploads() {
    Store store(queueFile(config_.dataDir));
    int failures = 0;
    bool failing = false;
    auto nextTry = std::chrono::steady_clock::now();
    std::mt19937 jitter(std::random_device{}());
    for (;;) {
        {
            // Wakes for new events, for the end of a back-off, and to quit.
            std::unique_lock lock(mutex_);
            // The storing thread must have a working file with rows in it, and any back-off must
            // be over. Quitting overrides all of this.
            auto due = [&] {
                return stopping_ ||
                       (stats_.storageOk && stats_.queued > 0 && std::chrono::steady_clock::now() >= nextTry);
            };
            while (!due()) {
                // Either wait can end early, so due() is asked again each time. The one-second
                // limit covers the case where no signal comes.
                if (std::chrono::steady_clock::now() < nextTry)
                    upload_.wait_until(lock, nextTry);
                else
                    upload_.wait_for(lock, std::chrono::seconds(1));
            }
            if (stopping_) return;
        }
        // The storing thread made the file usable; this connection only reads and deletes.
        if (!store.open(false)) {
            nextTry = std::chrono::steady_clock::now() + config_.retryFirst;
            continue;
        }
        std::int64_t first = 0, last = 0;
        auto events = store.oldest(config_.batchSize, first, last);
        bool accepted = false;
        std::string why;
        // One compact JSON object per line. The events stay in the file while the request runs, so
        // a crash at this point loses none.
        if (!events.empty()) {
            std::string body;
            for (const auto& e : events)
                body += e.toJson().dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
            http::Response r = http::post(config_.server, body, "application/x-ndjson", config_.http);
            if (cancel_) return; // quitting: the batch stays queued for the next run
            // Deleting comes after the acceptance. If the delete fails, the batch counts as failed
            // and is sent again with the same event ids.
            accepted = r.ok() && store.remove(first, last);
            why = r.ok() ? store.error() : r.describe();
        }
        if (accepted) {
            failures = 0;
            if (failing) log::info("Analytics uploads work again");
            failing = false;
            std::lock_guard lock(mutex_);
            stats_.uploaded += events.size();
            // If rows remain, due() is true at once, so a backlog goes out batch after batch
            // without a pause.
            stats_.queued = store.count();
        } else if (!events.empty()) {
            ++failures;
            // Doubles with each failure in a row: a retryFirst of 10 seconds gives 10, 20, 40 and
            // so on, up to retryMax. The shift stops at 20 so that a long outage cannot overflow
            // it.
            auto delay = config_.retryFirst * (1LL << std::min(failures - 1, 20));
            delay = std::min<std::chrono::milliseconds>(delay, config_.retryMax);
            // Some spread, so that many players do not retry in step.
            delay += std::chrono::milliseconds(
                std::uniform_int_distribution<long long>(0, delay.count() / 4)(jitter));
            // The spread adds up to a quarter, so 40 seconds become 40 to 50, and the wait can
            // exceed retryMax by that share.
            nextTry = std::chrono::steady_clock::now() + delay;
            if (!failing)
                log::warning("Analytics upload failed (" + why +
                             "); the events stay queued and are sent later");
            failing = true;
        } else {
            std::lock_guard lock(mutex_);
            // The storing thread's count can lag behind the deletions made here and wake this loop
            // for nothing. Writing back this connection's count lets due() wait again.
            stats_.queued = store.count();
        }
    }
}

// Accepts either scheme in upper or lower case, followed by the start of a host. Spaces and
// control characters are refused anywhere in the text.
bool isWebAddress(const std::string& url) {
    std::string lower;
    for (char c : url) {
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f) return false;
        // The cast matters because tolower is undefined for negative values, which a plain char
        // can hold.
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    for (std::string scheme : {"http://", "https://"})
        if (lower.rfind(scheme, 0) == 0) {
            std::size_t host = scheme.size();
            return host < lower.size() && lower[host] != '/' && lower[host] != ':' && lower[host] != '?';
        }
    return false;
}

// Builds the configuration from the settings and starts the queue. A missing "analytics" leaves
// the configuration's default in place.
std::unique_ptr<AnalyticsQueue> makeAnalyticsQueue(const Json& settings, const fs::path& dataDir,
                                                   const std::string& serverOverride) {
    AnalyticsQueueConfig config;
    config.dataDir = dataDir;
    auto on = settings.find("analytics");
    if (on != settings.end() && !on->is_boolean()) {
        // Whoever wrote it meant to change something; the player's privacy wins.
        log::warning("Setting \"analytics\" in settings.json must be true or false; analytics are off");
        config.enabled = false;
    } else if (on != settings.end()) {
        config.enabled = on->get<bool>();
    }
    // A non-empty override wins, and the setting is then not read, even if the override proves
    // invalid below.
    std::string server = serverOverride;
    if (server.empty()) {
        auto s = settings.find("analyticsServer");
        if (s != settings.end() && s->is_string())
            server = s->get<std::string>();
        else if (s != settings.end() && !s->is_null())
            log::warning("Setting \"analyticsServer\" in settings.json must be a text; no collector is used");
    }
    if (!server.empty() && !isWebAddress(server)) {
        log::error(std::string(serverOverride.empty() ? "Setting \"analyticsServer\" in settings.json"
                                                      : "--analytics-server") +
                   " is not an http or https address; the events stay on this device");
        // Without a server the uploader is not started, but events are still stored.
        server.clear();
    }
    config.server = server;
    if (!config.enabled)
        log::info("Analytics are off: no events are recorded");
    else if (config.server.empty())
        log::info("Analytics: no collector set; the events stay on this device");
    // The constructor starts the worker, so the configuration has to be complete by now.
    return std::make_unique<AnalyticsQueue>(std::move(config));
}

} // namespace eb::services
