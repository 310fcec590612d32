/*
 * Splits the time up to the first presented frame into named steps. Each step() charges the time
 * since the previous call to its name, and finish() closes the last one and freezes the total,
 * after which further steps are ignored. Callers share the single profile from run().
 */
#include "app/startup_profile.hpp"

#include "platform/core/log.hpp"

#include <algorithm>
#include <cstdio>

namespace {
// Taken while the statics are made: the start of the process, near enough.
const StartupProfile::Clock::time_point kProcessStart = StartupProfile::Clock::now();
} // namespace

StartupProfile& StartupProfile::run() {
    static StartupProfile profile(kProcessStart);
    return profile;
}

void StartupProfile::step(std::string_view name) {
    if (finished_) return;
    auto now = Clock::now();
    double ms = std::chrono::duration<double, std::milli>(now - last_).count();
    last_ = now;
    // A name seen before gains time in its old row: "settings" at 3 ms and later 2 ms shows once,
    // as 5 ms.
    auto same = std::find_if(steps_.begin(), steps_.end(), [&](const Step& s) { return s.name == name; });
    if (same != steps_.end())
        same->ms += ms;
    else
        steps_.push_back({std::string(name), ms});
}

void StartupProfile::finish() {
    if (finished_) return;
    // This must come before the flag is set, as step() does nothing once finished_ is true and
    // last_ would miss the final stretch.
    step("present");
    finished_ = true;
    totalMs_ = std::chrono::duration<double, std::milli>(last_ - start_).count();
}

bool StartupProfile::firstFramePresented() {
    if (finished_) return false;
    finish();
    char line[80];
    std::snprintf(line, sizeof line, "First frame presented after %.1f ms", totalMs_);
    eb::log::info(line);
    return true;
}

std::string StartupProfile::table() const {
    // Five is the length of "total", the label of the last row, so the columns line up even when
    // the step names are shorter.
    std::size_t width = 5;
    for (const Step& s : steps_)
        width = std::max(width, s.name.size());
    std::string out;
    char line[160];
    for (const Step& s : steps_) {
        std::snprintf(line, sizeof line, "  %-*s %7.1f ms\n", static_cast<int>(width), s.name.c_str(), s.ms);
        out += line;
    }
    double total = 0;
    for (const Step& s : steps_)
        total += s.ms;
    std::snprintf(line, sizeof line, "  %-*s %7.1f ms\n", static_cast<int>(width), "total", total);
    return out + line;
}
