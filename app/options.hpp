#pragma once
// The emberball command line.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

struct AppOptions {
    std::string scene; // empty: the first scene of the list
    bool headless = false;
    long long frames = -1;    // -1: run until quit
    std::optional<double> dt; // fixed frame time
    std::uint64_t seed = 0;
    bool seedGiven = false;
    std::string dataDir, contentDir;
    std::set<long long> pressAt; // frame numbers, from 1
    bool dumpPrefs = false;
    std::string logLevel = "info";
    std::string screenshot;
    std::string record, replay, autoplay;
    bool help = false;
};

// Parses argv; on error returns false with a message naming the argument.
bool parseOptions(const std::vector<std::string>& args, AppOptions& out, std::string& error);
// The --help text, made from the same option list the parser reads.
std::string usageText();
