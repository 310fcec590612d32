#pragma once
// One run of the game: what it starts, it owns and takes down. Used by the
// executable, the level tools, the tests and the benchmarks.
#include "platform/core/engine.hpp"
#include "platform/core/frontend.hpp"
#include "platform/core/log.hpp"
#include "platform/services/ads.hpp"
#include "platform/services/analytics.hpp"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct AdSetup {
    std::string scripted = "never"; // finished, skipped, failed or never; empty: the real service
    double readyAfter = 0.5;
    std::string server; // overrides the adServer setting
};

struct SessionSetup {
    std::filesystem::path content, data;
    std::uint64_t seed = 0;
    std::string scene; // empty: the first of the scene list
    // The game's durable analytics queue in the data folder (with this
    // collector, empty: the setting's); otherwise events are only recorded.
    bool analyticsQueue = false;
    std::string analyticsServer;
    // What turned analytics off for this installation ("--no-analytics", the
    // environment's variable), named in the log; empty: the player decides.
    std::string analyticsOptedOutBy;
    AdSetup ads;
    // Keeps the run's log lines, for outcome().
    bool captureLog = false;
    // Drives the frames; null: headless.
    std::unique_ptr<eb::Frontend> frontend;
};

enum class Outcome { Running, Won, Lost };

class Session {
public:
    // The engine with every game type, the settings, the analytics sink, the
    // scene list and the start scene, then the ad service. Null with `error`
    // and `exitCode` set when any of it fails.
    static std::unique_ptr<Session> start(SessionSetup setup, std::string& error, int& exitCode);

    eb::Engine& engine() { return *engine_; }
    eb::Frontend& frontend() { return *frontend_; }
    eb::services::AdService& ads() { return eb::services::ads(*engine_); }
    // The events of a run without the durable queue; null with it.
    const eb::services::RecordingAnalytics* recordedAnalytics() const { return recorded_; }
    // What the log said so far (needs captureLog; false without it).
    bool logged(std::string_view text) const { return log_ && log_->contains(text); }
    // What the log said about the level so far.
    Outcome outcome() const;

private:
    Session() = default;
    // Made in this order and taken down in reverse: the ad service's workers
    // stop, the analytics queue stores what is pending, the engine removes its
    // scene (with none of the services lent any more), and the window, whose
    // GL context the engine drew with, closes last.
    std::optional<eb::log::Capture> log_;
    std::unique_ptr<eb::Frontend> frontend_;
    std::unique_ptr<eb::Engine> engine_;
    eb::Lent<eb::services::AnalyticsSink> analytics_;
    eb::services::RecordingAnalytics* recorded_ = nullptr;
    eb::Lent<eb::services::AdService> ads_;
};

// Where a run's files are, resolved once from the command line, the
// environment and where the program lies. Platform code is handed these.
struct GamePaths {
    std::filesystem::path content, data;
    std::vector<std::filesystem::path> fonts; // the first that exists is the UI's
    std::filesystem::path shaderCache, icon;
    std::filesystem::path moduleFolder; // the online module's; empty: beside the program
};
// Content: `given`, else $EB_CONTENT_DIR, else the installed or build tree's
// content/. Data: `given`, else $XDG_DATA_HOME/emberball (an absolute one),
// else ~/.local/share/emberball. Shaders: $XDG_CACHE_HOME/emberball unless a
// data folder is given. The module folder: $EB_MODULE_DIR.
GamePaths resolvePaths(const std::string& givenContent, const std::string& givenData);
