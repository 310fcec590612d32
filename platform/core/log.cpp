/*
 * Copies each log line to every registered capture and prints those at or above the level to
 * stderr. Captures add their own address to g_captures on construction and take it out on
 * destruction, so write() reaches them without owning them. One mutex guards that list and the
 * captured lines, while the level is atomic and read without it.
 */
#include "platform/core/log.hpp"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <mutex>

namespace eb::log {
namespace {
std::atomic<LogLevel> g_level{LogLevel::Info};
// Service workers log too; one line at a time.
std::mutex g_mutex;
std::vector<Capture*> g_captures;
std::unique_ptr<Capture> g_testCapture;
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
    for (Capture* c : g_captures)
        c->lines_.push_back({level, std::string(text)});
    // Off passes the comparison, so it needs its own test to stay unprinted. The precision
    // argument is there because a string_view need not end in a null byte.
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
// Exact lowercase names only; for anything else `out` keeps its value.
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
Capture::Capture() {
    std::lock_guard lock(g_mutex);
    g_captures.push_back(this);
}
Capture::~Capture() {
    std::lock_guard lock(g_mutex);
    std::erase(g_captures, this);
}
int Capture::count(std::string_view text) const {
    std::lock_guard lock(g_mutex);
    return static_cast<int>(
        std::count_if(lines_.begin(), lines_.end(), [&](const LogLine& l) { return l.text == text; }));
}

void startCapture() {
    // The mutex must not be held here: destructor and constructor both lock it, and std::mutex is
    // not recursive.
    g_testCapture.reset();
    g_testCapture = std::make_unique<Capture>();
}
void stopCapture() {
    // The lines stay readable until the next start.
    std::lock_guard lock(g_mutex);
    // With no capture this erases nothing, and the later destructor copes with its pointer already
    // being gone.
    std::erase(g_captures, g_testCapture.get());
}
const std::vector<LogLine>& captured() {
    static const std::vector<LogLine> none;
    return g_testCapture ? g_testCapture->lines() : none;
}
int count(std::string_view text) {
    return g_testCapture ? g_testCapture->count(text) : 0;
}
bool contains(std::string_view text) {
    return count(text) > 0;
}
} // namespace eb::log
