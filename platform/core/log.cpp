/*
 * Sends log lines to stderr and, while capturing, to a list in memory that can be searched
 * afterwards. The shorthand calls all go through one write function, which holds the mutex for
 * both outputs. Level and capture flag are atomics, so they can be changed without that lock.
 */
#include "platform/core/log.hpp"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace eb::log {
namespace {
std::atomic<LogLevel> g_level{LogLevel::Info};
std::atomic<bool> g_capture{false};
std::vector<LogLine> g_lines;
// Service workers log too; one line at a time.
std::mutex g_mutex;
const char* prefix(LogLevel l) {
    switch (l) {
    case LogLevel::Info:
        return "info";
    case LogLevel::Warning:
        return "warning";
    case LogLevel::Error:
        return "error";
    default:
        return "";
    }
}
} // namespace

void write(LogLevel level, std::string_view text) {
    std::lock_guard lock(g_mutex);
    // Capture comes before the level test, so lines too low to be printed are still recorded.
    if (g_capture) g_lines.push_back({level, std::string(text)});
    // The second test matters when the threshold is Off: a line written at Off would otherwise
    // compare equal and be printed.
    if (level >= g_level && level != LogLevel::Off)
        std::fprintf(stderr, "[%s] %.*s\n", prefix(level), static_cast<int>(text.size()), text.data());
}
void info(std::string_view text) {
    write(LogLevel::Info, text);
}
void warning(std::string_view text) {
    write(LogLevel::Warning, text);
}
void error(std::string_view text) {
    write(LogLevel::Error, text);
}
void setLevel(LogLevel l) {
    g_level = l;
}
LogLevel level() {
    return g_level;
}
// Names match exactly, in lower case; an unknown one leaves `out` untouched.
bool parseLevel(std::string_view name, LogLevel& out) {
    if (name == "info")
        out = LogLevel::Info;
    else if (name == "warning")
        out = LogLevel::Warning;
    else if (name == "error")
        out = LogLevel::Error;
    else if (name == "off")
        out = LogLevel::Off;
    else
        return false;
    return true;
}
void startCapture() {
    std::lock_guard lock(g_mutex);
    g_lines.clear();
    g_capture = true;
}
// The recorded lines stay readable until the next startCapture clears them.
void stopCapture() {
    g_capture = false;
}
const std::vector<LogLine>& captured() {
    return g_lines;
}
// Counts lines whose whole text is equal, not those that merely contain it.
int count(std::string_view text) {
    std::lock_guard lock(g_mutex);
    int n = 0;
    for (auto& l : g_lines)
        if (l.text == text) ++n;
    return n;
}
bool contains(std::string_view text) {
    return count(text) > 0;
}
} // namespace eb::log
