/*
 * Holds typed key/value preferences in memory and mirrors them in a JSON file. open() takes in the
 * whole file or none of it, set() marks the store dirty, and flush() or flushIfStale() write the
 * values out. The text last known to be on disk is kept so that unchanged content costs no write.
 * A failed write leaves the store dirty and is retried after growing waits, as is a companion
 * write supplied by the caller.
 */
#include "platform/core/prefs.hpp"

#include "platform/core/files.hpp"
#include "platform/core/log.hpp"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <sstream>
#include <vector>

namespace eb {

const Prefs::Value* Prefs::find(std::string_view key) const {
    auto it = values_.find(key);
    return it == values_.end() ? nullptr : &it->second;
}

// Reading does not convert: a key holding float 3.0 gives `def` here, just like a missing key.
// expectType() is what converts stored values.
int Prefs::getInt(std::string_view key, int def) const {
    auto* v = find(key);
    return v && std::holds_alternative<int>(*v) ? std::get<int>(*v) : def;
}
float Prefs::getFloat(std::string_view key, float def) const {
    auto* v = find(key);
    return v && std::holds_alternative<float>(*v) ? std::get<float>(*v) : def;
}
std::string Prefs::getString(std::string_view key, const std::string& def) const {
    auto* v = find(key);
    return v && std::holds_alternative<std::string>(*v) ? std::get<std::string>(*v) : def;
}

void Prefs::set(std::string_view key, Value v) {
    auto it = values_.find(key);
    if (it != values_.end()) {
        if (it->second == v) return; // per-frame writes of the same value cost nothing
        it->second = std::move(v);
    } else {
        values_.emplace(std::string(key), std::move(v));
    }
    // The clock starts at the first unsaved change and later ones do not move it, so steady
    // writing cannot put off a save: with a limit of 5 s, changes at 0 s and 4 s are due at 5 s.
    if (!dirty_) dirtySince_ = std::chrono::steady_clock::now();
    dirty_ = true;
}

// Empties memory only. With dirty_ off, a flush leaves the file as it is until a later set()
// changes something.
void Prefs::clear() {
    values_.clear();
    dirty_ = false;
}

namespace {
const char* typeName(Prefs::Type t) {
    return t == Prefs::Type::Int ? "int" : t == Prefs::Type::Float ? "float" : "string";
}
Prefs::Type typeOf(const Prefs::Value& v) {
    return std::holds_alternative<int>(v)     ? Prefs::Type::Int
           : std::holds_alternative<float>(v) ? Prefs::Type::Float
                                              : Prefs::Type::String;
}
} // namespace

// Takes the first free name, so earlier ones survive: prefs.json.corrupt, then
// prefs.json.corrupt.1, prefs.json.corrupt.2 and so on. An empty path means the copy or move
// failed.
std::filesystem::path Prefs::setAside(const char* suffix, bool copy) {
    std::error_code ec;
    auto aside = file_;
    aside += suffix;
    for (int i = 1; std::filesystem::exists(aside, ec); ++i) {
        aside = file_;
        aside += std::string(suffix) + "." + std::to_string(i);
    }
    if (copy)
        std::filesystem::copy_file(file_, aside, ec);
    else
        std::filesystem::rename(file_, aside, ec);
    return ec ? std::filesystem::path{} : aside;
}

// Expectations outlast open(), which checks them again, so this may be called before or after
// loading.
void Prefs::expectType(std::string_view key, Type type) {
    expected_[std::string(key)] = type;
    checkTypes();
}

void Prefs::checkTypes() {
    for (auto& [key, type] : expected_) {
        auto it = values_.find(key);
        if (it == values_.end() || typeOf(it->second) == type) continue;
        Value& v = it->second;
        std::string was = std::string(typeName(typeOf(v)));
        bool kept = false;
        if (type == Type::Float && std::holds_alternative<int>(v)) {
            v = static_cast<float>(std::get<int>(v));
            kept = true;
        } else if (type == Type::Int && std::holds_alternative<float>(v)) {
            float f = std::get<float>(v);
            // Only whole numbers convert: 3.0 becomes 3, while 2.5 is dropped. The bound is the
            // largest float below 2^31; it also stops infinity, and casting an out-of-range float
            // to int would be undefined.
            if (std::nearbyint(f) == f && std::fabs(f) < 2147483520.0f) {
                v = static_cast<int>(f);
                kept = true;
            }
        }
        std::string copy;
        if (!typesCopied_ && !file_.empty()) {
            // One copy of the file as it was, before anything is rewritten.
            typesCopied_ = true;
            copy = setAside(".types", true).string();
        }
        log::warning("Preferences: \"" + key + "\" is stored as " + was + " but read as " + typeName(type) +
                     (kept ? "; converted" : "; dropped") +
                     (copy.empty() ? "" : " (the file was kept as " + copy + ")"));
        if (!kept) values_.erase(it);
    }
}

// Unsaved changes from an earlier open() are discarded, so flush first if they matter. A missing
// file is no error: the store starts empty and a later save creates it.
void Prefs::open(const std::filesystem::path& file) {
    file_ = file;
    stored_.clear();
    values_.clear();
    dirty_ = false;
    typesCopied_ = false;
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) return;
    std::string problem, newer;
    auto text = readFile(file, fileLimit::kPrefs, &problem);
    if (!text) {
    } else {
        // Any throw in here rejects the whole file; entries already read are cleared below.
        try {
            auto j = nlohmann::json::parse(*text);
            if (!j.is_object() || !j.contains("values") || !j["values"].is_object())
                throw std::runtime_error("no \"values\" object");
            if (!j.contains("format") || !j["format"].is_number_integer() || j["format"].get<long long>() < 1)
                throw std::runtime_error("no valid \"format\" number");
            if (j["format"].get<long long>() > kFormat) {
                newer = "written by a newer version of the game (format " + j["format"].dump() + ")";
                throw std::runtime_error(newer);
            }
            // An entry names its type by its single member, such as "lives": {"int": 3}.
            for (auto& [k, e] : j["values"].items()) {
                if (!e.is_object() || e.size() != 1)
                    throw std::runtime_error("entry \"" + k + "\" is malformed");
                const std::string type = e.begin().key();
                // Non-negative integers are parsed as unsigned and must be compared as such:
                // 18446744073709551615 read as a signed 64-bit value would be -1 and pass for an
                // int. 2147483647 is accepted, 2147483648 rejects the file.
                const auto& val = e.begin().value();
                // Values must fit their type: an int beyond 32 bits or a float beyond float range
                // would change (or become infinite, then unwritable) on the next save.
                if (type == "int" && val.is_number_integer() &&
                    (val.is_number_unsigned()
                         ? val.get<std::uint64_t>() <= INT32_MAX
                         : val.get<std::int64_t>() >= INT32_MIN && val.get<std::int64_t>() <= INT32_MAX))
                    values_[k] = val.get<int>();
                else if (type == "float" && val.is_number() && std::isfinite(val.get<float>()))
                    values_[k] = val.get<float>();
                else if (type == "string" && val.is_string())
                    values_[k] = val.get<std::string>();
                else
                    throw std::runtime_error("entry \"" + k + "\" has a bad type or value");
            }
        } catch (const std::exception& e) {
            problem = e.what();
        }
    }
    if (problem.empty()) {
        checkTypes();
        // What the file holds, as this build would write it; a conversion above differs and is written.
        if (!dirty_ && !typesCopied_) stored_ = serialize();
        return;
    }
    values_.clear();
    // Keep the damaged (or newer) file for inspection; never overwrite it silently.
    auto aside = setAside(newer.empty() ? ".corrupt" : ".newer", false);
    log::warning("Preferences file " + file.string() + (newer.empty() ? " is corrupt (" : " is ") + problem +
                 (newer.empty() ? ")" : "") + "; moved to " + aside.string() +
                 ", starting with empty preferences");
}

// The JSON object keeps its keys sorted, so equal values give equal text whatever order values_
// has; the comparison in writeStore() relies on this.
std::string Prefs::serialize() const {
    nlohmann::json vals = nlohmann::json::object();
    for (auto& [k, v] : values_) {
        if (auto* i = std::get_if<int>(&v))
            vals[k] = {{"int", *i}};
        else if (auto* f = std::get_if<float>(&v))
            vals[k] = {{"float", *f}};
        else
            vals[k] = {{"string", std::get<std::string>(v)}};
    }
    nlohmann::json j = {{"format", kFormat}, {"values", vals}};
    return j.dump(1);
}

// Waits run 1, 2, 4, 8, 16, 32 and then 60 s, since 64 is cut to the one-minute cap.
void Prefs::BackOff::failed(std::chrono::steady_clock::time_point now) {
    wait = std::min<std::chrono::steady_clock::duration>(
        wait == wait.zero() ? std::chrono::seconds(1) : wait * 2, std::chrono::minutes(1));
    at = now + wait;
}

bool Prefs::writeStore() {
    if (!dirty_ || file_.empty()) return true;
    std::string text = serialize();
    // Values changed and changed back: the file already says this, and a
    // synced write costs a scene load its time on a real disk.
    if (text == stored_ && !failing_) {
        // Not reached while failing_ is set: a real write has to succeed before the failure counts
        // as over.
        dirty_ = false;
        return true;
    }
    std::string err;
    if (!writeFileAtomic(file_, text, &err)) {
        // Logged once per run of failures. dirty_ stays set, so the values still wait for the next
        // attempt.
        if (!failing_) log::error("Cannot save preferences: " + err);
        failing_ = true;
        storeRetry_.failed(std::chrono::steady_clock::now());
        return false;
    }
    if (failing_) log::info("Preferences saved again to " + file_.string());
    stored_ = std::move(text);
    failing_ = false;
    storeRetry_ = {};
    dirty_ = false;
    return true;
}

bool Prefs::writeCompanion() {
    if (!companion_) return true;
    if (companion_()) {
        companion_ = nullptr;
        companionRetry_ = {};
        return true;
    }
    companionRetry_.failed(std::chrono::steady_clock::now());
    return false;
}

bool Prefs::flush() {
    // A statement of its own, so that a failed store does not short-circuit the companion write.
    // Neither waits for its retry time here.
    const bool store = writeStore();
    return writeCompanion() && store;
}

// Replaces a companion still pending; an empty function cancels it. The wait starts as if a write
// had just failed, so flushIfStale() first tries after 1 s.
void Prefs::retryWith(std::function<bool()> write) {
    companion_ = std::move(write);
    companionRetry_ = {};
    if (companion_) companionRetry_.failed(std::chrono::steady_clock::now());
}

void Prefs::flushIfStale(std::chrono::steady_clock::duration after) {
    auto now = std::chrono::steady_clock::now();
    // After a failure the retry time replaces the age test; the age, once past the limit, would
    // trigger an attempt on every call.
    if (dirty_ && (failing_ ? storeRetry_.due(now) : now - dirtySince_ >= after)) writeStore();
    if (companion_ && companionRetry_.due(now)) writeCompanion();
}

std::string Prefs::dump() const {
    std::vector<std::string> keys;
    for (auto& [k, v] : values_)
        keys.push_back(k);
    // Sorted so that the listing does not depend on the order of values_.
    std::sort(keys.begin(), keys.end());
    std::ostringstream out;
    for (auto& k : keys) {
        auto& v = values_.at(k);
        if (auto* i = std::get_if<int>(&v))
            out << k << " (int) = " << *i << "\n";
        else if (auto* f = std::get_if<float>(&v))
            out << k << " (float) = " << *f << "\n";
        else
            out << k << " (string) = " << std::get<std::string>(v) << "\n";
    }
    return out.str();
}

} // namespace eb
