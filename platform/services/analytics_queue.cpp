/*
 * Takes analytics events from callers, keeps them in an SQLite file and uploads them in batches to
 * a collector. send() only appends to pending_ in memory; the thread in run() moves that list into
 * the file, and a second thread in runUploads() reads the oldest rows, posts them and deletes or
 * sets aside what was answered. The threads share the fields under mutex_, while each opens its
 * own Store; generation_ tells the uploader to reopen after the file was replaced. Consent decides
 * whether anything is stored, sent or deleted. stop() ends both threads, and events that cannot be
 * stored by then go to a side file for the next start.
 */
#include "platform/services/analytics_queue.hpp"

#include "platform/core/files.hpp"
#include "platform/core/log.hpp"

#include <sqlite3.h>
#include <sys/utsname.h>
#include <unistd.h>
#include <uuid/uuid.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <random>
#include <sstream>
#include <utility>
#include <vector>

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace eb::services {

namespace {

// Makes a random id. The buffer holds the 36 characters of the text form and the closing null.
std::string newUuid() {
    uuid_t id;
    uuid_generate_random(id);
    char text[37];
    uuid_unparse_lower(id, text);
    return text;
}

// The length is tested first because uuid_parse() sees the text only up to its first null; a
// 36-character text with hyphens in the right places passes.
bool isUuid(const std::string& text) {
    uuid_t id;
    return text.size() == 36 && uuid_parse(text.c_str(), id) == 0;
}

// "2026-12-24T17:40:00.123Z"
std::string isoTime(std::int64_t ms) {
    // Whole seconds go through gmtime_r() and the remainder becomes the fraction: 1500 ms gives
    // second 1 and remainder 500, so "1970-01-01T00:00:01.500Z".
    std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[32];
    std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
    std::snprintf(text + n, sizeof text - n, ".%03dZ", static_cast<int>(ms % 1000));
    return text;
}

// Wall-clock time, for stamping events. Deadlines use steadyMs() instead, which does not jump when
// the clock is set.
std::int64_t nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// Owns one prepared statement and finalizes it when the scope ends. If preparing fails, `s` stays
// null and the object tests false, so callers check it before binding or stepping; finalizing null
// does nothing.
struct Statement {
    sqlite3_stmt* s = nullptr;
    Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &s, nullptr); }
    ~Statement() { sqlite3_finalize(s); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    explicit operator bool() const { return s != nullptr; }
    void text(int i, const std::string& v) {
        // SQLITE_TRANSIENT makes SQLite copy the bytes during the call. That is what lets insert()
        // bind temporaries such as newUuid(), which are gone before the step. Parameters count
        // from 1, result columns from 0.
        sqlite3_bind_text(s, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    }
    void integer(int i, std::int64_t v) { sqlite3_bind_int64(s, i, v); }
    std::string column(int i) {
        // The text is fetched before its length, as SQLite may convert the value on the first
        // call. SQL NULL comes back as an empty string.
        const unsigned char* t = sqlite3_column_text(s, i);
        return t ? std::string(reinterpret_cast<const char*>(t),
                               static_cast<std::size_t>(sqlite3_column_bytes(s, i)))
                 : "";
    }
};

// The columns of an event, in the queue and among the refused ones.
#define EB_EVENT_COLUMNS                                                                                     \
    " seq INTEGER PRIMARY KEY AUTOINCREMENT, event_id TEXT NOT NULL UNIQUE, install_id TEXT NOT NULL,"       \
    " session_id TEXT NOT NULL, time TEXT NOT NULL, name TEXT NOT NULL, params TEXT NOT NULL,"               \
    " game_version TEXT NOT NULL DEFAULT '', platform TEXT NOT NULL DEFAULT ''"

// Both event tables share their columns, so reject() can copy rows across and oldest() can read
// either one. AUTOINCREMENT keeps a deleted seq from being given out again, which the range
// deletes in remove() and reject() rely on.
const char* kSchema = "CREATE TABLE IF NOT EXISTS events(" EB_EVENT_COLUMNS ");"
                      "CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value TEXT NOT NULL);"
                      // Batches a collector refused outright, with its answer.
                      "CREATE TABLE IF NOT EXISTS rejected(" EB_EVENT_COLUMNS
                      ", status INTEGER NOT NULL, answer TEXT NOT NULL);";
#undef EB_EVENT_COLUMNS

// The order matters: oldest() reads result columns 1 to 8 by position into QueuedEvent, column 0
// being seq. A change here must be matched there.
const char* kColumns = "event_id, install_id, session_id, time, name, params, game_version, platform";

// A collector's answer as one short, printable line for the log.
std::string excerpt(const std::string& body) {
    std::string out;
    for (char c : body) {
        // The length is tested while another character is waiting, so a text of exactly 160
        // characters comes out whole and one of 161 is cut and gets the dots.
        if (out.size() >= 160) return out + "...";
        unsigned char u = static_cast<unsigned char>(c);
        // Works byte by byte: line breaks, control codes and each byte of a non-ASCII character
        // become a space, so a two-byte letter leaves two.
        out += u >= ' ' && u < 0x7f ? c : ' ';
    }
    return out;
}

// Extended result codes carry the primary code in their low byte. For example 267, a corrupt
// virtual table, masks to 11, which is SQLITE_CORRUPT. A busy lock or a full disk does not count
// as damage.
bool isDamage(int code) {
    return (code & 0xff) == SQLITE_CORRUPT || (code & 0xff) == SQLITE_NOTADB;
}

// Milliseconds on the monotonic clock, the scale on which stop() sets giveUpAt_ and onBusy()
// compares it.
std::int64_t steadyMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

Json QueuedEvent::toJson() const {
    // `params` travels as a string holding JSON, not as a nested object: {"a":1} is sent as
    // "{\"a\":1}". The `replace` handler swaps invalid UTF-8 for a replacement character, where
    // the default would throw on the uploading thread.
    return Json{{"event_id", eventId},
                {"install_id", installId},
                {"session_id", sessionId},
                {"time", time},
                {"name", name},
                {"params", params.dump(-1, ' ', false, Json::error_handler_t::replace)},
                {"game_version", gameVersion},
                {"platform", platform}};
}

fs::path AnalyticsQueue::queueFile(const fs::path& dataDir) {
    return dataDir / "analytics.sqlite";
}

// One JSON object per line, written by keepUnsaved() at quitting and read back by run() once the
// queue opens again.
fs::path AnalyticsQueue::unsavedFile(const fs::path& dataDir) {
    return dataDir / "analytics-unsaved.ndjson";
}

// The queue file. Each worker has its own.
class AnalyticsQueue::Store {
public:
    // `giveUpAt`, when set and reached, ends any wait for another program's lock.
    explicit Store(fs::path file, const std::atomic<std::int64_t>* giveUpAt = nullptr)
        : file_(std::move(file)), giveUpAt_(giveUpAt) {}
    ~Store() { close(); }

    // Ready means a connection is open. The last operation may still have failed; error() and
    // code() describe that failure.
    bool ready() const { return db_ != nullptr; }
    std::size_t count() const { return count_; }
    std::uint64_t dropped() const { return dropped_; }
    const std::string& error() const { return error_; }
    int code() const { return code_; }
    const fs::path& file() const { return file_; }

    // Opens or creates the queue. With `mend`, a damaged or unreadable file is
    // set aside (under a new number each time) and a new one started.
    bool open(bool mend) {
        // Already open counts as success, so callers may ask before each use. Only a result that
        // means damage leads to setAside(); a locked or unwritable file is left where it is and
        // open() returns false. The second try skips the full check, since the file has just been
        // created anew.
        if (db_) return true;
        std::error_code ec;
        fs::create_directories(file_.parent_path(), ec);
        int code = tryOpen(mend);
        if (mend && isDamage(code)) {
            setAside();
            code = tryOpen(false);
        }
        return code == SQLITE_OK;
    }

    // Whether the whole file reads back whole; false only for damage, not for a busy lock.
    bool damaged() {
        if (!db_) return false;
        // quick_check reads through the database pages but does not compare index entries with
        // their rows, which keeps it cheaper than a full integrity check. It answers with the
        // single row "ok", or with rows describing problems.
        Statement q(db_, "PRAGMA quick_check");
        // A statement that cannot even be prepared is damage only if its code says so; fail()
        // returns false, yet its message and code are recorded for the caller.
        if (!q) return isDamage(sqlite3_errcode(db_)) && fail();
        int rc = sqlite3_step(q.s);
        if (rc == SQLITE_ROW && q.column(0) == "ok") return false;
        if (rc == SQLITE_ROW) {
            error_ = "damaged: " + excerpt(q.column(0));
            code_ = SQLITE_CORRUPT;
            return true;
        }
        return isDamage(rc) && fail();
    }

    // Moves the file aside to the first free "FILE.bad.N" and starts again.
    void setAside() {
        // The connection is closed before the file changes its name, so that SQLite no longer
        // works on a file that is being moved.
        close();
        std::error_code ec;
        fs::path aside;
        bool moved = false;
        for (int n = 1; n < 100000 && !moved; ++n) {
            aside = file_;
            aside += ".bad." + std::to_string(n);
            // link() never replaces: an earlier copy stays as it was.
            if (::link(file_.c_str(), aside.c_str()) == 0) {
                // After link() the same data has two names. The original name is taken away by
                // removeFiles() below, and the copy under the new name remains.
                moved = true;
            } else if (errno != EEXIST) {
                // A file system without hard links: a rename to a name that is free.
                moved = !fs::exists(aside, ec) && (fs::rename(file_, aside, ec), !ec);
                // Any error other than "name taken" would repeat for every number, so the loop
                // ends after this one try at renaming.
                break;
            }
        }
        if (!moved) aside.clear();
        if (!aside.empty()) {
            // The write-ahead log may hold committed events that are not yet in the main file.
            // SQLite looks for it under the database name plus "-wal", so it has to follow the new
            // name for the set-aside copy to be complete.
            fs::path wal = file_, walAside = aside;
            wal += "-wal";
            walAside += "-wal";
            if (fs::exists(wal, ec)) fs::rename(wal, walAside, ec);
        }
        log::warning("The analytics queue " + file_.string() + " is damaged (" + error_ + "); " +
                     (aside.empty() ? std::string("it was deleted") : "it was moved to " + aside.string()) +
                     " and a new queue started");
        // Also clears the side files, which describe the old database and must not lie beside a
        // new one of the same name.
        removeFiles(file_);
    }

    // Errors are ignored on purpose: most of the side files usually do not exist. Any connection
    // of the calling Store has to be closed first.
    static void removeFiles(const fs::path& file) {
        std::error_code ec;
        fs::remove(file, ec);
        for (const char* extra : {"-wal", "-shm", "-journal"}) {
            fs::path f = file;
            f += extra;
            fs::remove(f, ec);
        }
    }

    // One transaction: the new events, then the oldest dropped past `cap`.
    // `earlierDrops` were dropped before they reached the queue; they are counted with the rest.
    bool insert(const std::deque<Pending>& batch, const std::string& installId, const std::string& sessionId,
                const AnalyticsQueueConfig& config, std::uint64_t earlierDrops, std::uint64_t& droppedNow) {
        // Set at once, so the caller reads 0 after a failure that comes before the dropping step.
        droppedNow = 0;
        // IMMEDIATE takes the write lock before the count is read. The uploading connection then
        // cannot delete rows between the count and the insert, and any wait for a lock happens
        // here and not halfway through.
        if (!exec("BEGIN IMMEDIATE")) return false;
        std::size_t before = 0;
        if (!countRows(before)) return rollback();
        {
            Statement add(db_, "INSERT INTO events(event_id, install_id, session_id, time, name, params,"
                               " game_version, platform) VALUES(?, ?, ?, ?, ?, ?, ?, ?)");
            if (!add) return rollback();
            for (const auto& e : batch) {
                // The event id is given here, on entering the queue, and stays with the row. An
                // upload that is repeated therefore carries the same id, by which a collector can
                // recognise it.
                add.text(1, newUuid());
                add.text(2, installId);
                // An empty session means an event of this run; events read back from the unsaved
                // file bring the session they were recorded in.
                add.text(3, e.session.empty() ? sessionId : e.session);
                add.text(4, isoTime(e.timeMs));
                add.text(5, e.name);
                add.text(6, e.params.dump(-1, ' ', false, Json::error_handler_t::replace));
                add.text(7, config.gameVersion);
                add.text(8, config.platform);
                if (sqlite3_step(add.s) != SQLITE_DONE) return rollback();
                // Makes the statement ready for the next event. The old bindings survive a reset,
                // but all eight are bound again in each round.
                sqlite3_reset(add.s);
            }
        }
        // With a cap of 1000, 990 rows present and 30 new ones, the total is 1020: the 20 lowest
        // seq values are deleted and count_ becomes 1000. A batch larger than the cap loses its
        // own oldest events the same way.
        std::size_t total = before + batch.size(), cap = config.maxQueued;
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
            // The running total is written in the same transaction as the events, so the number in
            // the file and the rows agree after a rollback or a killed process.
            Statement keep(db_, "INSERT OR REPLACE INTO meta(key, value) VALUES('dropped', ?)");
            if (!keep) return rollback();
            keep.text(1, std::to_string(dropped_ + droppedNow));
            if (sqlite3_step(keep.s) != SQLITE_DONE) return rollback();
        }
        if (!commit()) return rollback();
        // The members change only after the commit; a failed insert leaves count_ and dropped_ as
        // they were, and the caller may pass the same batch again.
        count_ = std::min(total, cap);
        dropped_ += droppedNow;
        return true;
    }

    // The oldest `n` events of `table` and the range of their sequence numbers;
    // false when the file could not be read to the end.
    bool oldest(std::size_t n, std::vector<QueuedEvent>& out, std::int64_t& first, std::int64_t& last,
                const char* table = "events") {
        // Fills `out` in queue order. `first` and `last` are left alone when the table is empty.
        // On a false return `out` may hold the rows read before the error, so it should not be
        // used. The statement is finalized on return, which means no read lock is held while the
        // caller uploads.
        out.clear();
        std::string sql = std::string("SELECT seq, ") + kColumns + " FROM " + table + " ORDER BY seq LIMIT ?";
        Statement q(db_, sql.c_str());
        if (!q) return fail();
        q.integer(1, static_cast<std::int64_t>(n));
        int rc = SQLITE_OK;
        while ((rc = sqlite3_step(q.s)) == SQLITE_ROW) {
            std::int64_t seq = sqlite3_column_int64(q.s, 0);
            if (out.empty()) first = seq;
            last = seq;
            Json params = Json::parse(q.column(6), nullptr, false);
            // Parameters that no longer parse become an empty object, so one bad row does not hold
            // up the batch or leave the event out.
            if (!params.is_object()) params = Json::object();
            out.push_back({q.column(1), q.column(2), q.column(3), q.column(4), q.column(5), std::move(params),
                           q.column(7), q.column(8)});
        }
        return rc == SQLITE_DONE || fail();
    }

    // Deletes by range. Rows that insert() dropped from the range meanwhile simply do not match,
    // and rows added meanwhile have a higher seq than `last`, so only the batch that was read can
    // go.
    bool remove(std::int64_t first, std::int64_t last) {
        Statement del(db_, "DELETE FROM events WHERE seq BETWEEN ? AND ?");
        if (!del) return fail();
        del.integer(1, first);
        del.integer(2, last);
        if (sqlite3_step(del.s) != SQLITE_DONE) return fail();
        noteDurableWrite();
        return countRows(count_) || fail();
    }

    // Moves a refused batch to the rejected table (which keeps the newest 10,000).
    bool reject(std::int64_t first, std::int64_t last, long status, const std::string& answer) {
        // Copying, trimming and deleting form one transaction: a refused event ends up in exactly
        // one of the two tables, also when a step fails.
        if (!exec("BEGIN IMMEDIATE")) return false;
        std::string sql = std::string("INSERT INTO rejected(") + kColumns + ", status, answer) SELECT " +
                          kColumns + ", ?, ? FROM events WHERE seq BETWEEN ? AND ?";
        Statement move(db_, sql.c_str());
        if (!move) return rollback();
        // The first two parameters stand in the SELECT list and become the status and answer of
        // every copied row; the last two pick the batch.
        move.integer(1, status);
        move.text(2, answer.substr(0, 4096));
        move.integer(3, first);
        move.integer(4, last);
        if (sqlite3_step(move.s) != SQLITE_DONE) return rollback();
        // Measured from the highest seq: with 10,005 as the maximum, rows up to 5 go and 6 to
        // 10,005 stay.
        Statement trim(db_, "DELETE FROM rejected WHERE seq <= (SELECT MAX(seq) FROM rejected) - 10000");
        if (!trim || sqlite3_step(trim.s) != SQLITE_DONE) return rollback();
        Statement del(db_, "DELETE FROM events WHERE seq BETWEEN ? AND ?");
        if (!del) return rollback();
        del.integer(1, first);
        del.integer(2, last);
        if (sqlite3_step(del.s) != SQLITE_DONE || !commit()) return rollback();
        return countRows(count_) || fail();
    }

    // Ends a transaction; what it wrote is then meant to last.
    bool commit() {
        if (!exec("COMMIT")) return false;
        noteDurableWrite();
        return true;
    }

    // Reads the row count anew, as another connection may have changed the table since count_ was
    // set.
    bool recount() { return countRows(count_) || fail(); }

    void close() {
        // The v2 form accepts statements that are still open and finishes closing once the last of
        // them is finalized. Calling close() twice is harmless because db_ is cleared.
        if (db_) sqlite3_close_v2(db_);
        db_ = nullptr;
    }

    static std::vector<QueuedEvent> readAll(const fs::path& file, const char* table, std::string& error) {
        std::vector<QueuedEvent> out;
        // Opening would create a missing file, and a reader should not leave an empty queue
        // behind, so absence is reported first. `error` is written only on failure; a caller tells
        // an empty table from an error by it.
        if (!fs::exists(file)) {
            error = file.string() + " does not exist";
            return out;
        }
        Store s(file);
        std::int64_t first = 0, last = 0;
        // A damaged file is reported and not set aside here. The large limit stands for "all
        // rows".
        if (!s.open(false) || !s.oldest(std::numeric_limits<std::int32_t>::max(), out, first, last, table))
            error = s.error();
        return out;
    }

private:
    // Waits for another connection's lock in short steps, up to two seconds,
    // or until quitting says to stop.
    static int onBusy(void* user, int calls) {
        auto* self = static_cast<Store*>(user);
        // `calls` counts the earlier waits for the same lock, from 0: 200 waits of 10 ms make the
        // two seconds. Returning 0 makes SQLite give up, and the statement fails with SQLITE_BUSY.
        if (calls >= 200) return 0;
        if (self->giveUpAt_) {
            // Zero means that nobody is quitting. The value is loaded again at each wait, so a
            // deadline set by stop() also shortens a wait that has already begun.
            std::int64_t at = self->giveUpAt_->load();
            if (at != 0 && steadyMs() >= at) return 0;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return 1;
    }

    // Each step runs only while the earlier ones succeeded. On success the connection stays open
    // with count_ and dropped_ loaded; on failure it is closed and the code returned. `check` adds
    // the reading of the whole file.
    int tryOpen(bool check) {
        close();
        int code = sqlite3_open_v2(file_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (code == SQLITE_OK) {
            // Set before the first statement, because switching to WAL can already meet another
            // connection's lock.
            sqlite3_busy_handler(db_, onBusy, this);
            // WAL with NORMAL sync: a committed event survives the process being killed.
            Statement wal(db_, "PRAGMA journal_mode=WAL");
            if (!wal || sqlite3_step(wal.s) != SQLITE_ROW || wal.column(0) != "wal") {
                code = sqlite3_errcode(db_);
                // In that case the connection's code reads as success, and it has to be replaced
                // for open() to report a failure.
                if (code == SQLITE_OK || code == SQLITE_ROW) code = SQLITE_ERROR;
            }
        }
        if (code == SQLITE_OK &&
            sqlite3_exec(db_, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr) != SQLITE_OK)
            code = sqlite3_errcode(db_);
        if (code == SQLITE_OK && sqlite3_exec(db_, kSchema, nullptr, nullptr, nullptr) != SQLITE_OK)
            code = sqlite3_errcode(db_);
        if (code == SQLITE_OK) addColumns();
        // A file whose first pages read well can still hide a damaged one.
        if (code == SQLITE_OK && check && damaged()) code = SQLITE_CORRUPT;
        if (code == SQLITE_OK && !countRows(count_)) code = code_;
        if (code == SQLITE_OK) {
            // The total of dropped events carries over from earlier runs. A new queue has no such
            // row and starts at 0.
            Statement d(db_, "SELECT value FROM meta WHERE key = 'dropped'");
            dropped_ = 0;
            if (d && sqlite3_step(d.s) == SQLITE_ROW)
                dropped_ = std::strtoull(d.column(0).c_str(), nullptr, 10);
            error_.clear();
            code_ = SQLITE_OK;
            return SQLITE_OK;
        }
        // A message set by damaged() or countRows() is kept, as it is closer to the cause. SQLite
        // normally hands out a handle even when opening fails, so the text can come from it, but
        // it must be read before close(). Without a handle the code is translated instead.
        if (error_.empty() || code_ == SQLITE_OK) error_ = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(code);
        code_ = code;
        close();
        return code;
    }

    // Queues written by an earlier version lack the newer columns.
    void addColumns() {
        for (const char* table : {"events", "rejected"})
            for (const char* column : {"game_version", "platform"}) {
                // SQLite accepts a NOT NULL column on an existing table only with a default that
                // is not null, hence the empty text. Old rows then read as having no version or
                // platform.
                std::string sql = std::string("ALTER TABLE ") + table + " ADD COLUMN " + column +
                                  " TEXT NOT NULL DEFAULT ''";
                sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr); // fails when it is there
            }
    }

    // Leaves `out` untouched on failure, so passing count_ itself does not spoil the last known
    // number.
    bool countRows(std::size_t& out) {
        Statement c(db_, "SELECT COUNT(*) FROM events");
        if (!c || sqlite3_step(c.s) != SQLITE_ROW) return fail();
        out = static_cast<std::size_t>(sqlite3_column_int64(c.s, 0));
        return true;
    }

    bool exec(const char* sql) {
        return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK || fail();
    }
    // Always returns false, so that a check can end in `|| fail()`. It must run before any other
    // call on the connection, since the next call replaces SQLite's message.
    bool fail() {
        error_ = sqlite3_errmsg(db_);
        code_ = sqlite3_extended_errcode(db_);
        return false;
    }
    bool rollback() {
        // The cause is recorded first; ROLLBACK would overwrite it. SQLite may already have ended
        // the transaction after some errors, in which case the ROLLBACK fails and that is ignored.
        fail();
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    }

    fs::path file_;
    // Not owned; null for a reader without a quitting deadline. The atomic has to outlive this
    // object, as a member of the queue that runs the worker does.
    const std::atomic<std::int64_t>* giveUpAt_;
    sqlite3* db_ = nullptr;
    // Rows in `events` as last counted over this connection. Changes made by the other connection
    // do not show here until the next count, which is why insert() counts afresh inside its
    // transaction.
    std::size_t count_ = 0;
    std::uint64_t dropped_ = 0;
    std::string error_;
    int code_ = SQLITE_OK;
};

namespace {
// Declared ahead because the constructor needs it; the definition stands near the end.
std::string platformName();
}

namespace {
// The queues alive now, for uploadNow().
std::mutex liveMutex;
// Plain pointers, not owned: the constructor adds a queue and the destructor takes it out, both
// under liveMutex.
std::vector<AnalyticsQueue*> liveQueues;
} // namespace

void AnalyticsQueue::uploadNow() {
    // liveMutex is held for the whole loop, so no queue in the list can finish its destructor
    // meanwhile. The order is liveMutex first, then a queue's mutex_; taking them the other way
    // round elsewhere could deadlock.
    std::lock_guard live(liveMutex);
    for (AnalyticsQueue* q : liveQueues) {
        std::lock_guard lock(q->mutex_);
        // A flag and not just a wake-up: an uploader in the middle of a request still finds it set
        // when it next looks.
        q->uploadNow_ = true;
        q->upload_.notify_all();
    }
}

AnalyticsQueue::AnalyticsQueue(AnalyticsQueueConfig config)
    : config_(std::move(config)), sessionId_(newUuid()) {
    {
        std::lock_guard live(liveMutex);
        liveQueues.push_back(this);
    }
    if (config_.gameVersion.empty()) config_.gameVersion = EB_GAME_VERSION;
    if (config_.platform.empty()) config_.platform = platformName();
    // Zero would make no sense for either limit: send() would pop from an empty list, and a batch
    // of zero rows would never move the queue on.
    config_.maxQueued = std::max<std::size_t>(config_.maxQueued, 1);
    config_.batchSize = std::max<std::size_t>(config_.batchSize, 1);
    // Gives each request the address of this object's flag, so stop() can reach one that is under
    // way.
    config_.http.cancel = &cancel_;
    if (config_.optedOut) config_.consent = AnalyticsConsent::Refused;
    consent_ = config_.consent;
    consentChanged_ = consent_ == AnalyticsConsent::Refused; // what an earlier run queued goes
    if (!config_.enabled) return;
    // Set before the thread starts, as is all of the configuration, so run() can read config_
    // without a lock. From here on config_ is not changed.
    started_ = true;
    worker_ = std::thread([this] { run(); });
}

AnalyticsQueue::~AnalyticsQueue() {
    {
        std::lock_guard live(liveMutex);
        // Taken off the list before stopping, so uploadNow() cannot pick a queue that is being
        // torn down; if it is busy with this one, the lock makes the destructor wait.
        std::erase(liveQueues, this);
    }
    stop();
}

AnalyticsResult AnalyticsQueue::send(const std::string& name, const Json& params) {
    // Form is checked before consent or state: a malformed event gets InvalidEvent even when
    // analytics are off. Null parameters are accepted and become an empty object below.
    if (name.empty() || !(params.is_object() || params.is_null())) return AnalyticsResult::InvalidEvent;
    if (!config_.enabled) return AnalyticsResult::Disabled;
    // The event is stamped on arrival, before waiting for the lock, so the time does not depend on
    // when the worker stores it.
    std::int64_t time = nowMs();
    std::lock_guard lock(mutex_);
    if (consent_ == AnalyticsConsent::Refused) return AnalyticsResult::Disabled;
    if (!started_ || stopping_) return AnalyticsResult::NotStarted;
    // Memory stays bounded too while the worker is behind or has no storage;
    // the worker reports these drops with its own.
    if (pending_.size() >= config_.maxQueued) {
        pending_.pop_front();
        ++unsavedDrops_;
    }
    pending_.push_back({name, params.is_null() ? Json::object() : params, time, {}});
    // Counts accepted events for flush(), which compares it with storedCount_. Events dropped
    // later still count.
    ++sentCount_;
    return AnalyticsResult::Ok;
}

void AnalyticsQueue::setConsent(AnalyticsConsent consent) {
    std::lock_guard lock(mutex_);
    // An installation that is opted out stays refused whatever is passed in.
    if (config_.optedOut) consent = AnalyticsConsent::Refused;
    if (consent == consent_) return;
    consent_ = consent;
    consentChanged_ = true;
    // Memory is emptied here, at once; the files are deleted by the worker, which owns the storing
    // connection, when it sees consentChanged_.
    if (consent == AnalyticsConsent::Refused) {
        pending_.clear();
        unsavedDrops_ = 0;
        // The cleared events count as dealt with, otherwise a flush() waiting for them would sit
        // out its whole timeout.
        storedCount_ = sentCount_;
        stored_.notify_all();
    }
    wake_.notify_all();
    upload_.notify_all();
}

bool AnalyticsQueue::flush(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    if (!started_) return false;
    // Fixed at the call: with 12 events accepted so far, the wait ends when storedCount_ reaches
    // 12, and events sent during the wait do not prolong it.
    std::uint64_t target = sentCount_;
    flushWanted_ = true;
    wake_.notify_all();
    bool done = stored_.wait_for(lock, timeout, [&] { return storedCount_ >= target; });
    // storedCount_ also moves on after a failed attempt, so the storage state has to be asked too.
    // A refusal counts as success because there is nothing left to store.
    return done && (stats_.storageOk || consent_ == AnalyticsConsent::Refused);
}

void AnalyticsQueue::stop() {
    {
        std::lock_guard lock(mutex_);
        // Only the first call goes on, so an explicit stop() followed by the destructor is fine.
        // Once stopping_ is set under the lock, send() accepts nothing more, and the worker's last
        // turn sees the final list.
        if (!started_ || stopping_) return;
        stopping_ = true;
    }
    // Limits the wait for a locked file during the last store; onBusy() in both Stores reads this
    // value.
    giveUpAt_ = steadyMs() + config_.quitWait.count();
    cancel_ = true;
    wake_.notify_all();
    upload_.notify_all();
    // mutex_ must not be held here, since the worker needs it to finish. The worker joins the
    // uploader itself, so this waits for both threads.
    if (worker_.joinable()) worker_.join();
    std::lock_guard lock(mutex_);
    started_ = false;
    stored_.notify_all();
}

AnalyticsQueueStats AnalyticsQueue::stats() const {
    std::lock_guard lock(mutex_);
    AnalyticsQueueStats s = stats_;
    s.pending = pending_.size();
    // Adds the drops from memory that no successful insert has written to the file yet.
    s.dropped += unsavedDrops_;
    return s;
}

std::string AnalyticsQueue::installId() const {
    std::lock_guard lock(mutex_);
    return installId_;
}

std::vector<QueuedEvent> AnalyticsQueue::readStored(const fs::path& dataDir, std::string& error) {
    return Store::readAll(queueFile(dataDir), "events", error);
}

std::vector<QueuedEvent> AnalyticsQueue::readRejected(const fs::path& dataDir, std::string& error) {
    return Store::readAll(queueFile(dataDir), "rejected", error);
}

namespace {

fs::path installIdFile(const fs::path& dataDir) {
    return dataDir / "analytics-install-id";
}

// Kept in its own file so that it outlives a queue that had to be set aside.
std::string loadInstallId(const fs::path& dataDir) {
    fs::path file = installIdFile(dataDir);
    if (auto text = readFile(file, 4096)) {
        // Takes the first line without its line break. If that is not a UUID, a new id replaces
        // the file. When writing fails, the id still serves for this run.
        std::string id = text->substr(0, text->find_first_of("\r\n"));
        if (isUuid(id)) return id;
    }
    std::string id = newUuid();
    std::string error;
    if (!writeFileAtomic(file, id + "\n", &error))
        log::warning("The analytics install id could not be saved: " + error);
    return id;
}

} // namespace

// Adds the events to the side file in the form run() reads back. The session is written out
// because the next run has another one; ids are given later, by insert().
bool AnalyticsQueue::keepUnsaved(const std::deque<Pending>& events, std::string& why) {
    fs::path file = unsavedFile(config_.dataDir);
    std::string text;
    // An earlier quit's events come first; the newest stay within the cap.
    if (auto earlier = readFile(file, fileLimit::kDefault)) text = *earlier;
    // Closes a last line that was cut short, so the first new event does not get glued to it.
    if (!text.empty() && text.back() != '\n') text += '\n';
    for (const auto& e : events)
        text += Json{{"session_id", e.session.empty() ? sessionId_ : e.session},
                     {"time_ms", e.timeMs},
                     {"name", e.name},
                     {"params", e.params}}
                    .dump(-1, ' ', false, Json::error_handler_t::replace) +
                "\n";
    // JSON text escapes line breaks inside strings, so each newline ends one event. With a cap of
    // 3, two earlier lines and two new ones make four, and one round of the loop erases the
    // oldest.
    std::size_t lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
    for (std::size_t at = 0; lines > config_.maxQueued; --lines)
        text.erase(0, (at = text.find('\n')) + 1);
    return writeFileAtomic(file, text, &why);
}

// Deletes all that is kept on disk for this installation: the id, the side file and the queue.
// Returns whether a queue or side file existed, so the caller logs only when something was there.
bool AnalyticsQueue::forget(Store& store) {
    store.close();
    std::error_code ec;
    bool had = fs::exists(queueFile(config_.dataDir), ec) || fs::exists(unsavedFile(config_.dataDir), ec);
    // A later yes starts a new, unlinked install id.
    fs::remove(installIdFile(config_.dataDir), ec);
    fs::remove(unsavedFile(config_.dataDir), ec);
    Store::removeFiles(queueFile(config_.dataDir)); // last: what tests and tools look for
    noteDurableWrite();
    std::lock_guard lock(mutex_);
    // Makes the uploader close its connection, which would otherwise go on using the deleted file.
    // storageOk below keeps it waiting until a new queue is open.
    ++generation_;
    installId_.clear();
    stats_.queued = 0;
    stats_.storageOk = false;
    return had;
}

// The storing thread. It wakes at least every storeEvery, handles a change of consent, then a
// requested check of the file, then stores; a stop is honoured after that, so the last events
// still get their turn.
void AnalyticsQueue::run() {
    std::string installId;
    Store store(queueFile(config_.dataDir), &giveUpAt_);
    bool storageWarned = false, unsavedRead = false;
    auto nextOpen = std::chrono::steady_clock::now();
    auto publish = [&] {
        std::lock_guard lock(mutex_);
        stats_.storageOk = store.ready();
        stats_.queued = store.count();
        stats_.dropped = store.dropped();
        upload_.notify_all();
    };
    auto ensureOpen = [&] {
        // After a failure the next attempt waits until nextOpen, five seconds later; callers
        // meanwhile just get false and keep their events.
        if (store.ready() || std::chrono::steady_clock::now() < nextOpen) return store.ready();
        if (installId.empty()) {
            installId = loadInstallId(config_.dataDir);
            std::lock_guard lock(mutex_);
            installId_ = installId;
        }
        if (store.open(true)) {
            if (storageWarned)
                log::info("The analytics queue " + queueFile(config_.dataDir).string() + " works again");
            storageWarned = false;
            std::lock_guard lock(mutex_);
            // A newly opened file may not be the one the uploader holds, so the uploader is told
            // to reopen.
            ++generation_;
        } else {
            nextOpen = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            if (!storageWarned)
                log::error("The analytics queue " + queueFile(config_.dataDir).string() +
                           " cannot be opened (" + store.error() + "); events are kept in memory for now");
            storageWarned = true;
        }
        publish();
        return store.ready();
    };
    // A damaged file is set aside and a new one started; true when that happened.
    auto mendIfDamaged = [&] {
        // Either proof is enough: the check finds a damaged page, or the last failed operation
        // already carried a damage code. A merely busy or full file is left alone.
        if (!store.damaged() && !isDamage(store.code())) return false;
        store.setAside();
        {
            std::lock_guard lock(mutex_);
            ++generation_;
        }
        // Lifts the waiting time, so the replacement is opened right away.
        nextOpen = std::chrono::steady_clock::now();
        return ensureOpen();
    };

    bool fullWarned = false, insertWarned = false;
    auto retryStore = std::chrono::steady_clock::now();
    auto storeDelay = std::chrono::milliseconds(0);
    auto storeNow = [&](bool last) {
        if (!last && std::chrono::steady_clock::now() < retryStore) return;
        std::deque<Pending> batch;
        std::uint64_t upto = 0, earlierDrops = 0;
        {
            std::lock_guard lock(mutex_);
            // Swapping under the lock and writing after it keeps send() from waiting on the disk.
            // `upto` is read in the same section, so it covers exactly the events taken here and
            // earlier.
            batch.swap(pending_);
            upto = sentCount_;
            flushWanted_ = false;
            earlierDrops = std::exchange(unsavedDrops_, 0);
        }
        // What an earlier quit could not store goes in first, in its order.
        if (!unsavedRead && ensureOpen()) {
            unsavedRead = true;
            if (auto text = readFile(unsavedFile(config_.dataDir), fileLimit::kDefault)) {
                std::istringstream in(*text);
                std::deque<Pending> earlier;
                for (std::string line; std::getline(in, line);) {
                    Json e = Json::parse(line, nullptr, false);
                    if (!e.is_object() || !e.value("name", Json()).is_string()) continue;
                    Json params = e.value("params", Json::object());
                    earlier.push_back(
                        {e["name"].get<std::string>(), params.is_object() ? params : Json::object(),
                         e.value("time_ms", Json(0)).is_number_integer() ? e["time_ms"].get<std::int64_t>()
                                                                         : nowMs(),
                         e.value("session_id", Json("")).is_string() ? e["session_id"].get<std::string>()
                                                                     : std::string()});
                }
                std::uint64_t ignored = 0;
                if (earlier.empty() || store.insert(earlier, installId, sessionId_, config_, 0, ignored)) {
                    std::error_code ec;
                    // Removed only after insert() has committed, as the side file is the sole copy
                    // until then.
                    fs::remove(unsavedFile(config_.dataDir), ec);
                    if (!earlier.empty())
                        log::info("Analytics: " + std::to_string(earlier.size()) +
                                  " events kept at an earlier quit are queued");
                } else {
                    unsavedRead = false; // tried again with the next events
                }
            }
        }
        bool ok = true;
        std::uint64_t droppedNow = 0;
        if (!batch.empty()) {
            ok =
                ensureOpen() && store.insert(batch, installId, sessionId_, config_, earlierDrops, droppedNow);
            // A damaged page shows itself here at the latest: a new queue takes the events.
            if (!ok && store.ready() && mendIfDamaged())
                ok = store.insert(batch, installId, sessionId_, config_, earlierDrops, droppedNow);
            if (!ok && store.ready() && !insertWarned) {
                insertWarned = true;
                log::error("Analytics events could not be stored (" + store.error() +
                           "); they are kept in memory for now");
            }
            if (ok) insertWarned = false;
            // Another program holding the file, a full disk: no retry at every turn.
            storeDelay = ok ? std::chrono::milliseconds(0)
                            : std::min<std::chrono::milliseconds>(
                                  std::max<std::chrono::milliseconds>(storeDelay * 2, config_.storeEvery),
                                  std::chrono::seconds(5));
            retryStore = std::chrono::steady_clock::now() + storeDelay;
        }
        // Once for each time the queue fills up.
        if (droppedNow > 0 && !fullWarned)
            log::warning("The analytics queue is full (" + std::to_string(config_.maxQueued) +
                         " events); the oldest are dropped (" + std::to_string(store.dropped()) +
                         " dropped so far)");
        // Stays set until the queue has room again, so a queue that hovers at its cap does not log
        // a warning for every batch.
        fullWarned = (fullWarned || droppedNow > 0) && !(store.ready() && store.count() < config_.maxQueued);
        if (!ok && last) {
            // Quitting: nothing waits longer for the queue; the events wait beside it.
            std::string why;
            if (keepUnsaved(batch, why))
                log::warning(std::to_string(batch.size()) + " analytics events could not be stored (" +
                             store.error() + "); they are kept in " + unsavedFile(config_.dataDir).string() +
                             " for the next start");
            else
                log::error(std::to_string(batch.size()) +
                           " analytics events were lost: they could not be stored (" + store.error() +
                           ") nor kept (" + why + ")");
            batch.clear();
            // The batch has been kept or given up, so it must not go back into memory, which is
            // about to end.
            ok = true;
        }
        std::lock_guard lock(mutex_);
        if (!ok) {
            // Back in front of what came meanwhile, still within the cap.
            unsavedDrops_ += earlierDrops;
            // Takes from the back of the batch, so the newest survive and the order holds. With a
            // cap of 100, a batch of 60 and 70 newer events waiting, 30 go back in front and the
            // 30 oldest count as dropped.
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
        // Moves on after failure too, so flush() gets its answer at once; storageOk, set just
        // above, tells it how that went.
        storedCount_ = upto;
        stored_.notify_all();
        if (ok && !batch.empty()) upload_.notify_all();
    };

    // Uploads run on a thread of their own: a collector that never answers
    // must not keep new events from reaching the disk.
    std::thread uploader;
    // Without a server no uploader exists and the events simply stay in the file, within the cap.
    if (!config_.server.empty()) uploader = std::thread([this] { runUploads(); });

    AnalyticsConsent consent = AnalyticsConsent::Unasked;
    for (;;) {
        bool stop = false, changed = false, check = false;
        std::uint64_t sentThen = 0;
        {
            std::unique_lock lock(mutex_);
            // The timeout alone is enough for a normal store; the flags only end the wait early.
            // All are read and cleared under the same lock as the consent, so the turn works on
            // one consistent picture.
            wake_.wait_for(lock, config_.storeEvery,
                           [&] { return stopping_ || flushWanted_ || consentChanged_ || checkWanted_; });
            stop = stopping_;
            changed = std::exchange(consentChanged_, false);
            check = std::exchange(checkWanted_, false);
            consent = consent_;
            sentThen = sentCount_;
        }
        if (changed && consent == AnalyticsConsent::Refused) {
            if (forget(store)) log::info("Analytics are off; the queued events were deleted");
            // An empty id makes ensureOpen() load or create one again if the player later agrees.
            installId.clear();
            unsavedRead = false;
        }
        if (check && store.ready()) mendIfDamaged();
        if (consent == AnalyticsConsent::Granted) storeNow(stop);
        if (stop) break;
        if (consent != AnalyticsConsent::Granted) {
            // Nothing is stored until the player says yes; flush() does not wait for it.
            std::lock_guard lock(mutex_);
            // Uses the count taken together with the consent. An event sent after a yes that
            // arrived meanwhile is not covered by it and still waits for a real store.
            storedCount_ = std::max(storedCount_, sentThen);
            flushWanted_ = false;
            stored_.notify_all();
        }
    }
    // stop() has set stopping_ and cancel_ by now, on which runUploads() returns.
    if (uploader.joinable()) uploader.join();
    if (consent == AnalyticsConsent::Unasked) {
        std::lock_guard lock(mutex_);
        if (!pending_.empty())
            log::info("Analytics: " + std::to_string(pending_.size()) +
                      " events of this run are not kept: the player has not been asked yet");
        pending_.clear();
    }
    std::uint64_t dropped = stats().dropped;
    if (dropped > 0)
        log::info("Analytics: " + std::to_string(dropped) + " events dropped so far (queue full)");
}

namespace {

// Retry-After as seconds or as an HTTP date; negative when absent or unreadable.
long long retryAfterSeconds(const std::string& value) {
    if (value.empty()) return -1;
    // More than nine digits are cut to a large number, since std::stoll() throws when the value
    // does not fit; "120" gives 120.
    if (std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return value.size() > 9 ? 999999999 : std::stoll(value);
    std::tm when{};
    // The whole text has to match, so anything after "GMT" makes it unreadable. A date in the past
    // gives 0 and not a negative number, which would mean "absent".
    const char* end = strptime(value.c_str(), "%a, %d %b %Y %H:%M:%S GMT", &when);
    if (!end || *end) return -1;
    long long at = static_cast<long long>(timegm(&when));
    return std::max(0LL, at - static_cast<long long>(std::time(nullptr)));
}

bool gzipped(const std::string& in, std::string& out) {
    z_stream z{};
    // 15 is the largest window; adding 16 asks zlib for a gzip header and trailer in place of its
    // own.
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    // deflateBound() gives the most the output can need, so one deflate() call with Z_FINISH is
    // enough. The text is then cut to what was written, and anything but Z_STREAM_END counts as
    // failure, on which the caller sends the plain body.
    out.resize(deflateBound(&z, static_cast<uLong>(in.size())) + 32);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    int rc = deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return rc == Z_STREAM_END;
}

} // namespace

// The uploading thread. A round waits until there is something to send, reads a batch, posts it
// and acts on the answer. mutex_ is released while it reads, posts or deletes, so neither send()
// nor the storing thread waits for the network.
void AnalyticsQueue::runUploads() {
    Store store(queueFile(config_.dataDir), &giveUpAt_);
    int failures = 0;
    bool failing = false, readWarned = false, rejectWarned = false;
    bool gzip = config_.gzip;
    std::uint64_t generation = 0;
    auto nextTry = std::chrono::steady_clock::now();
    std::mt19937 jitter(std::random_device{}());
    // Sets the next try. With retryFirst at 1 s and retryMax at 60 s, the third failure in a row
    // gives 4 s plus up to 1 s of spread. It locks mutex_ itself, so it must not be called with
    // the lock held.
    auto backOff = [&](std::chrono::milliseconds at_least = std::chrono::milliseconds(0)) {
        ++failures;
        // The exponent stops at 20 so that the shift stays in range however long the failures
        // last.
        std::chrono::milliseconds delay = config_.retryFirst * (1LL << std::min(failures - 1, 20));
        delay = std::min<std::chrono::milliseconds>(delay, config_.retryMax);
        // Some spread, so that many players do not retry in step.
        delay +=
            std::chrono::milliseconds(std::uniform_int_distribution<long long>(0, delay.count() / 4)(jitter));
        // Applied last, so neither retryMax nor the spread shortens a wait the collector asked
        // for.
        delay = std::max<std::chrono::milliseconds>(delay, at_least);
        nextTry = std::chrono::steady_clock::now() + delay;
        std::lock_guard lock(mutex_);
        stats_.retryIn = delay;
    };
    http::Options options = config_.http;
    std::string plainType = "application/x-ndjson";
    for (;;) {
        {
            // Wakes for new events, for the end of a back-off, and to quit.
            std::unique_lock lock(mutex_);
            auto due = [&] {
                // Ends a back-off early, but leaves `failures` as it is: if this try fails too,
                // the waits go on growing from where they were.
                if (uploadNow_) nextTry = std::min(nextTry, std::chrono::steady_clock::now());
                uploadNow_ = false;
                return stopping_ ||
                       (stats_.storageOk && stats_.queued > 0 && consent_ == AnalyticsConsent::Granted &&
                        std::chrono::steady_clock::now() >= nextTry);
            };
            while (!due()) {
                // The condition is tested by hand, not passed to a wait, because the length of the
                // wait depends on nextTry. Outside a back-off it looks again after a second at the
                // latest.
                if (std::chrono::steady_clock::now() < nextTry)
                    upload_.wait_until(lock, nextTry);
                else
                    upload_.wait_for(lock, std::chrono::seconds(1));
            }
            if (stopping_) return;
            if (generation_ != generation) store.close(); // set aside or forgotten: a new file
            generation = generation_;
            stats_.retryIn = std::chrono::milliseconds(0);
        }
        // The storing thread made the file usable; this connection only reads and deletes.
        std::int64_t first = 0, last = 0;
        std::vector<QueuedEvent> events;
        // Opened without mending: setting a file aside is left to the storing thread, so two
        // threads do not replace it at once. checkWanted_ below asks that thread to look.
        if (!store.open(false) || !store.oldest(config_.batchSize, events, first, last)) {
            // Never a busy loop: the storing thread checks the file, this one waits.
            if (!readWarned)
                log::warning("Analytics uploads wait: the queue cannot be read (" + store.error() + ")");
            readWarned = true;
            store.close();
            {
                std::lock_guard lock(mutex_);
                checkWanted_ = true;
                wake_.notify_all();
            }
            backOff();
            continue;
        }
        readWarned = false;
        if (events.empty()) {
            // Nothing to send after all: the count is read again, and a file that
            // still claims events waits rather than asking at once.
            bool counted = store.recount();
            {
                std::lock_guard lock(mutex_);
                stats_.queued = counted ? store.count() : 0;
            }
            // A count of zero needs no back-off, as the zero in stats_.queued already makes the
            // loop wait for new events.
            if (!counted || store.count() > 0) backOff();
            continue;
        }
        std::string body;
        for (const auto& e : events)
            body += e.toJson().dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
        std::string packed;
        // When compressing fails the plain body goes out, so packing must be decided before the
        // header is added.
        bool packing = gzip && gzipped(body, packed);
        // Starts from the configured headers each time, otherwise the encoding header would pile
        // up from one batch to the next.
        options.headers = config_.http.headers;
        if (packing) options.headers.push_back("Content-Encoding: gzip");
        http::Response r = http::post(config_.server, packing ? packed : body, plainType, options);
        if (cancel_) return; // quitting: the batch stays queued for the next run
        if (r.ok()) {
            if (!store.remove(first, last)) {
                // Delivered all the same; a repeat is dropped by its event id.
                log::warning("Analytics: a delivered batch could not be deleted from the queue (" +
                             store.error() + "); it will be sent again");
                backOff();
                continue;
            }
            // One delivery ends the series of failures, and the loop goes straight on with the
            // next batch until the queue is empty.
            failures = 0;
            if (failing) log::info("Analytics uploads work again");
            failing = false;
            std::lock_guard lock(mutex_);
            stats_.uploaded += events.size();
            stats_.queued = store.count();
            continue;
        }
        // Zero stands for a request that failed without a usable answer; it matches none of the
        // cases below and ends in the ordinary back-off.
        long status = r.error.empty() ? r.status : 0;
        // The same batch is sent again at once, plain, and compression stays off for the rest of
        // this run. A 415 to a plain upload is not caught here, so it cannot loop without a pause.
        if (status == 415 && packing) {
            gzip = false;
            log::info("The analytics collector does not take compressed uploads (HTTP 415); they go "
                      "uncompressed");
            continue;
        }
        // These answers are taken as a verdict on the batch. Others, 401, 404 and 500 among them,
        // leave it in the queue and back off, since the collector may accept it later.
        if (status == 400 || status == 413 || status == 422) {
            // Sending it again would only be refused again, and hold up every event behind it.
            if (!store.reject(first, last, status, r.body)) {
                backOff();
                continue;
            }
            if (!rejectWarned)
                log::warning("The analytics collector refused " + std::to_string(events.size()) +
                             " events (" + r.describe() + (r.body.empty() ? "" : ": " + excerpt(r.body)) +
                             "); they are set aside in the queue's rejected table and the rest go on");
            rejectWarned = true;
            std::lock_guard lock(mutex_);
            stats_.rejected += events.size();
            stats_.queued = store.count();
            continue;
        }
        std::chrono::milliseconds wait{0};
        if (status == 429 || status == 503) {
            long long seconds = retryAfterSeconds(r.header("Retry-After"));
            // Honoured up to an hour: a broken or hostile value does not silence the game for good.
            if (seconds >= 0) wait = std::chrono::seconds(std::min(seconds, 3600LL));
        }
        backOff(wait);
        if (!failing)
            log::warning("Analytics upload failed (" + r.describe() +
                         "); the events stay queued and are sent later");
        failing = true;
    }
}

bool isWebAddress(const std::string& url) {
    std::string lower;
    for (char c : url) {
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f) return false;
        lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    for (std::string scheme : {"http://", "https://"})
        if (lower.rfind(scheme, 0) == 0) {
            std::size_t host = scheme.size();
            return host < lower.size() && lower[host] != '/' && lower[host] != ':' && lower[host] != '?';
        }
    return false;
}

namespace {

// "linux-x86_64"
std::string platformName() {
    utsname u{};
    if (::uname(&u) != 0) return "unknown";
    std::string name;
    for (const char* c = u.sysname; *c; ++c)
        name += static_cast<char>(std::tolower(static_cast<unsigned char>(*c)));
    return name + "-" + u.machine;
}

// Accepts the characters HTTP allows in a header name, and at least one of them: "X-Key" passes,
// "X Key" and "X:Key" do not.
bool isHeaderName(const std::string& name) {
    static const std::string extra = "!#$%&'*+-.^_`|~";
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || extra.find(c) != std::string::npos;
    });
}

// "Name: value" lines from the setting; a bad entry is left out and named (never its value).
std::vector<std::string> headersFrom(const Json& settings) {
    std::vector<std::string> out;
    auto h = settings.find("analyticsHeaders");
    if (h == settings.end() || h->is_null()) return out;
    const std::string where = "Setting \"analyticsHeaders\" in settings.json";
    if (!h->is_object()) {
        log::warning(where + " must be an object of header names and texts; no extra headers are sent");
        return out;
    }
    for (auto& [name, value] : h->items()) {
        std::string lower;
        for (char c : name)
            lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // These describe the body or the connection and are settled when the upload is made; a
        // second value from the settings could contradict the body actually sent. The comparison
        // ignores case.
        bool reserved = lower == "content-length" || lower == "content-encoding" || lower == "content-type" ||
                        lower == "transfer-encoding" || lower == "host";
        bool clean = value.is_string() && std::none_of(value.get_ref<const std::string&>().begin(),
                                                       value.get_ref<const std::string&>().end(), [](char c) {
                                                           // A line break would end this header and turn the
                                                           // rest of the text into another one, so such values
                                                           // are left out.
                                                           return c == '\r' || c == '\n' || c == '\0';
                                                       });
        if (!isHeaderName(name) || reserved || !clean) {
            log::warning(where + ": header \"" + excerpt(name) + "\" is " +
                         (reserved ? "set by the game itself" : "not a header name with a one-line text") +
                         "; it is not sent");
            continue;
        }
        out.push_back(name + ": " + value.get<std::string>());
    }
    return out;
}

} // namespace

// Turns the settings into a configuration and starts the queue. A setting of the wrong type is
// logged and never stops the start-up. A non-empty optedOutBy names who turned analytics off, and
// the constructor then treats consent as refused.
std::unique_ptr<AnalyticsQueue> makeAnalyticsQueue(const Json& settings, const fs::path& dataDir,
                                                   const std::string& serverOverride,
                                                   AnalyticsConsent consent, const std::string& optedOutBy) {
    AnalyticsQueueConfig config;
    config.dataDir = dataDir;
    config.consent = consent;
    config.optedOut = !optedOutBy.empty();
    if (config.optedOut) log::info("Analytics are off for this installation (" + optedOutBy + ")");
    config.http.headers = headersFrom(settings);
    if (auto z = settings.find("analyticsGzip"); z != settings.end() && z->is_boolean())
        config.gzip = z->get<bool>();
    else if (z != settings.end() && !z->is_null())
        log::warning(
            "Setting \"analyticsGzip\" in settings.json must be true or false; uploads go uncompressed");
    auto on = settings.find("analytics");
    if (on != settings.end() && !on->is_boolean()) {
        // Whoever wrote it meant to change something; the player's privacy wins.
        log::warning("Setting \"analytics\" in settings.json must be true or false; analytics are off");
        // Null lands here too, unlike for the other analytics settings, where it reads as absent.
        // Without the key the configuration's own default stands.
        config.enabled = false;
    } else if (on != settings.end()) {
        config.enabled = on->get<bool>();
    }
    // The override wins over the setting, which is then not even looked at.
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
        // An empty server makes run() start no uploading thread, so events are still stored within
        // the cap but not sent.
        server.clear();
    }
    config.server = server;
    if (!config.enabled)
        log::info("Analytics are off: no events are recorded");
    else if (config.server.empty() && !config.optedOut)
        log::info("Analytics: no collector set; the events stay on this device");
    return std::make_unique<AnalyticsQueue>(std::move(config));
}

} // namespace eb::services
