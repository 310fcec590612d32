#pragma once
// A local analytics collector for the tests, and small helpers around it.
#include "tests/support/local_server.hpp"
#include "tests/support/temp_dir.hpp"

#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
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
            lastHeaders_ = req.headers;
            if (refuse_) {
                if (int status = refuse_(req, res)) {
                    res.status = status;
                    return;
                }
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
    // Decides on each batch before it is kept: a status to answer with instead, or 0 to keep it.
    void refuseWith(std::function<int(const httplib::Request&, httplib::Response&)> refuse) {
        std::lock_guard lock(mutex_);
        refuse_ = std::move(refuse);
    }
    // The value of a header of the last request; empty when it had none.
    std::string lastHeader(const std::string& name) {
        std::lock_guard lock(mutex_);
        auto it = lastHeaders_.find(name);
        return it == lastHeaders_.end() ? std::string() : it->second;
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
    std::function<int(const httplib::Request&, httplib::Response&)> refuse_;
    httplib::Headers lastHeaders_;
    LocalServer local_; // last: stopped before the state above goes
};

// An uploaded event's params, which travel as JSON text.
inline nlohmann::json paramsOf(const nlohmann::json& line) {
    return nlohmann::json::parse(line.at("params").get<std::string>());
}

// A data folder whose player has answered the first start's question.
inline void giveConsent(const std::filesystem::path& data, bool analytics = true) {
    std::filesystem::create_directories(data);
    nlohmann::json prefs = {
        {"format", 1},
        {"values", {{"AnalyticsConsent", {{"int", analytics ? 1 : 0}}}, {"AdsPersonalised", {{"int", 0}}}}}};
    std::ofstream(data / "prefs.json") << prefs.dump();
}

} // namespace ebtest
