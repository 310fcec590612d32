#pragma once
// One run of the game from a start scene, shared by the executable and the autoplay search.
#include "platform/core/engine.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>

struct SessionSetup {
    std::filesystem::path content, data;
    std::uint64_t seed = 0;
    std::string scene;
    // Runs once the settings are loaded, before the start scene: what the
    // scene's first steps use (the analytics sink) is in place by then.
    std::function<void(eb::Engine&)> beforeStart;
};

// Makes an engine with every game type, the settings, the scene list and the
// start scene loaded. Null with `error` set when any of it fails.
std::unique_ptr<eb::Engine> startSession(const SessionSetup& setup, std::string& error, int& exitCode);

struct AdSetup {
    std::string scripted; // finished, skipped, failed or never; empty: the real service
    double readyAfter = 0.5;
    std::string server; // overrides the adServer setting
};

// Installs the ad service of this run: the scripted one when asked for,
// otherwise VAST from the ad server with the game's house ads behind it.
void installAdService(eb::Engine& engine, const AdSetup& setup);

enum class Outcome { Running, Won, Lost };

// What the log said about the level so far.
Outcome outcomeFromLog();
