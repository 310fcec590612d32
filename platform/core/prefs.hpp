#pragma once
// The preferences store: typed values kept in memory, written out atomically.
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>

namespace eb {

class Prefs {
public:
    using Value = std::variant<int, float, std::string>;

    bool hasKey(std::string_view key) const { return find(key) != nullptr; }
    // A missing key, or one stored with another type, reads as the default.
    int getInt(std::string_view key, int def = 0) const;
    float getFloat(std::string_view key, float def = 0) const;
    std::string getString(std::string_view key, const std::string& def = "") const;
    void setInt(std::string_view key, int v) { set(key, v); }
    void setFloat(std::string_view key, float v) { set(key, v); }
    void setString(std::string_view key, std::string v) { set(key, Value(std::move(v))); }
    const Value* find(std::string_view key) const;

    // The file format this build writes. A newer file is set aside, never downgraded.
    static constexpr int kFormat = 1;
    enum class Type { Int, Float, String };
    // Declares the type the game reads a key with. A stored value of another
    // type is converted when nothing is lost (5 <-> 5.0), otherwise dropped;
    // either way a copy of the file is kept and a warning names the key.
    void expectType(std::string_view key, Type type);

    // Reads the store file. A corrupt file, or one of a newer format, is set
    // aside (renamed) with a warning and the store starts empty.
    void open(const std::filesystem::path& file);
    // Writes when there are unsaved changes, then a companion write that is
    // waiting (below). False when either failed. A failing write of the store
    // is logged once, and once more when writing works again.
    bool flush();
    // Flushes when changes have waited longer than `after`; after a failure,
    // retries wait 1 s, 2 s, 4 s ... up to a minute.
    void flushIfStale(std::chrono::steady_clock::duration after = std::chrono::seconds(2));
    // Another file that is stored together with the preferences (the shop's
    // save file) and could not be written: `write` is called again with every
    // flush, on the same back-off, until it returns true. One waits at a time;
    // a new one (or none) replaces it.
    void retryWith(std::function<bool()> write);
    bool retrying() const { return static_cast<bool>(companion_); }
    bool failing() const { return failing_; }
    bool dirty() const { return dirty_; }
    void clear();
    const std::filesystem::path& file() const { return file_; }

    // "KEY (int|float|string) = VALUE" lines, sorted by key.
    std::string dump() const;

private:
    struct Hash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    void set(std::string_view key, Value v);
    std::string serialize() const;
    void checkTypes();
    std::filesystem::path setAside(const char* suffix, bool copy);
    std::unordered_map<std::string, Value, Hash, std::equal_to<>> values_;
    std::filesystem::path file_;
    bool dirty_ = false;
    std::string stored_; // the file's text as last read or written; empty when unknown
    std::chrono::steady_clock::time_point dirtySince_{};
    std::unordered_map<std::string, Type, Hash, std::equal_to<>> expected_;
    bool typesCopied_ = false;
    // Waits 1 s, 2 s, 4 s ... up to a minute between failed attempts.
    struct BackOff {
        std::chrono::steady_clock::duration wait{};
        std::chrono::steady_clock::time_point at{};
        void failed(std::chrono::steady_clock::time_point now);
        bool due(std::chrono::steady_clock::time_point now) const { return now >= at; }
    };
    bool writeStore();
    bool writeCompanion();
    bool failing_ = false;
    BackOff storeRetry_;
    std::function<bool()> companion_;
    BackOff companionRetry_;
};

} // namespace eb
