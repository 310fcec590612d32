#pragma once
// A local analytics collector for the tests, and small helpers around it.
#include "tests/support/local_server.hpp"
#include "tests/support/temp_dir.hpp"

#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <unistd.h>

namespace ebtest {

// Polls `done` until it holds or `limit` has passed.
inline bool waitFor(const std::function<bool()>& done,
                    std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Takes NDJSON batches at POST /collect, keeping every line it accepted.
class Collector {
public:
    enum class Fail {
        None,
        Status500,  // refuses the batch
        Hang,       // never answers (until told otherwise)
        KeepAnd500, // keeps the batch but its answer says it failed
    };

    Collector() {
        local_.server().Post("/collect", [this](const httplib::Request& req, httplib::Response& res) {
            std::unique_lock lock(mutex_);
            ++attempts_;
            if (fail_ == Fail::Hang) {
                changed_.wait_for(lock, std::chrono::seconds(10),
                                  [&] { return fail_ != Fail::Hang || closing_; });
                res.status = 503;
                return;
            }
            if (fail_ == Fail::Status500) {
                res.status = 500;
                return;
            }
            std::istringstream in(req.body);
            for (std::string line; std::getline(in, line);)
                if (!line.empty()) lines_.push_back(nlohmann::json::parse(line, nullptr, false));
            res.status = fail_ == Fail::KeepAnd500 ? 500 : 204;
        });
    }
    ~Collector() {
        {
            std::lock_guard lock(mutex_);
            closing_ = true;
        }
        changed_.notify_all();
        local_.stop();
    }

    void start() { local_.start(); }
    std::string url() const { return local_.url("/collect"); }
    void setDown(Fail f) {
        {
            std::lock_guard lock(mutex_);
            fail_ = f;
        }
        changed_.notify_all();
    }
    int attempts() {
        std::lock_guard lock(mutex_);
        return attempts_;
    }
    std::size_t linesReceived() {
        std::lock_guard lock(mutex_);
        return lines_.size();
    }
    // What a collector keeps after dropping repeats by event id.
    std::map<std::string, nlohmann::json> eventsById() {
        std::lock_guard lock(mutex_);
        std::map<std::string, nlohmann::json> out;
        for (auto& l : lines_)
            if (l.is_object() && l.contains("event_id")) out[l["event_id"].get<std::string>()] = l;
        return out;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    Fail fail_ = Fail::None;
    bool closing_ = false;
    int attempts_ = 0;
    std::vector<nlohmann::json> lines_;
    LocalServer local_; // last: stopped before the state above goes
};

} // namespace ebtest
