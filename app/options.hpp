#pragma once
// The emberball command line.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

// Taps and the UI dump are in pixels of this screen, whatever the window's size.
inline constexpr int kTapWidth = 1280, kTapHeight = 720;

struct AppOptions {
    std::string scene; // empty: the first scene of the list
    bool headless = false;
    long long frames = -1;    // -1: run until quit
    std::optional<double> dt; // fixed frame time
    std::uint64_t seed = 0;
    bool seedGiven = false;
    std::string dataDir, contentDir;
    std::set<long long> pressAt; // frame numbers, from 1
    // Pointer presses at a point of a 1280x720 screen, by frame number.
    std::map<long long, std::pair<float, float>> tapAt;
    bool dumpUi = false;
    bool dumpPrefs = false;
    std::string logLevel = "info";
    std::string screenshot;
    std::string frameTimes; // one present-to-present time per line, in ms
    std::string record, replay;
    std::string analyticsServer; // empty: the setting
    bool noAnalytics = false;    // record nothing, whatever the player chose
    bool help = false;
    bool version = false;
    bool startupProfile = false; // print where the time before the first frame went
    // Advertisements: a scripted result (finished, skipped, failed, never) instead of the real service.
    std::string ads;
    double adsReadyAfter = 0.5;
    std::string adServer; // overrides the adServer setting
};

// Parses argv; on error returns false with a message naming the argument.
bool parseOptions(const std::vector<std::string>& args, AppOptions& out, std::string& error);
// The --help text, made from the same option list the parser reads.
std::string usageText();

// What turned analytics off for this installation: "--no-analytics", or
// EMBERBALL_NO_ANALYTICS set to anything but 0 (for packagers and kiosks that
// cannot change the command line); empty when the player decides.
std::string analyticsOptedOutBy(const AppOptions& options);
