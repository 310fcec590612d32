#pragma once
// The engine's log: info, warning and error lines to stderr. Tests capture
// lines to assert on what the game said.
#include <string>
#include <string_view>
#include <vector>

namespace eb {

enum class LogLevel { Info = 0, Warning = 1, Error = 2, Off = 3 };

struct LogLine {
    LogLevel level;
    std::string text;
};

namespace log {
void info(std::string_view text);
void warning(std::string_view text);
void error(std::string_view text);
void write(LogLevel level, std::string_view text);

// Lines below this level are not printed (they are still captured).
void setLevel(LogLevel level);
LogLevel level();
// Parses "info", "warning", "error", "off".
bool parseLevel(std::string_view name, LogLevel& out);

// Keeps every line written while it lives, each capture its own copy: a run
// that reads what its game said owns one (two runs side by side, two captures).
class Capture {
public:
    Capture();
    ~Capture();
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;
    // Number of lines whose text equals `text` exactly.
    int count(std::string_view text) const;
    bool contains(std::string_view text) const { return count(text) > 0; }
    // Not guarded: read while no worker logs.
    const std::vector<LogLine>& lines() const { return lines_; }

private:
    friend void write(LogLevel, std::string_view);
    std::vector<LogLine> lines_;
};

// The tests' capture: while capturing, every line is also kept in memory.
void startCapture();
void stopCapture();
const std::vector<LogLine>& captured();
// Number of captured lines whose text equals `text` exactly.
int count(std::string_view text);
bool contains(std::string_view text);
} // namespace log

} // namespace eb
