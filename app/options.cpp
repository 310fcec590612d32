/*
 * Turns the command line into an AppOptions and refuses values or combinations that cannot work.
 * One CommandLine object registers the options with CLI11, each bound to a field or to a small
 * reader that returns a problem as text. Parsing turns such a text into an exception, which
 * parseOptions catches and hands back as its error message. The help text comes from the same
 * registrations, made over a throwaway AppOptions.
 */
#include "app/options.hpp"

#include "app/replay.hpp"
#include "platform/core/files.hpp"

#include "platform/services/analytics_queue.hpp"

#include <CLI/CLI.hpp>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

// The whole string must be a number: an empty string, 12x, +5, a leading space and a value too
// large for long long all fail. For 12x the 12 has already been stored in v, so callers must look
// at the result before using it.
bool parseInt(const std::string& s, long long& v) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return ec == std::errc() && p == s.data() + s.size();
}

// std::stod throws on text that is no number and on values out of range, such as 1e999, and both
// end up as false. It also reads inf and nan, which the finite check refuses, and stops early at
// 0.5s, which the used count reveals.
bool parseDouble(const std::string& s, double& v) {
    try {
        std::size_t used = 0;
        v = std::stod(s, &used);
        return used == s.size() && std::isfinite(v);
    } catch (...) {
        return false;
    }
}

std::string inQuotes(const std::string& s) {
    return "\"" + s + "\"";
}

// Reads one value into the options; returns what is wrong with it, or "".
using ReadValue = std::function<std::string(const std::string&)>;

// Adds to the set rather than replacing it, so repeated options and repeated frames merge. Frames
// read before a bad item stay in the set.
std::string readPressList(const std::string& v, std::set<long long>& out) {
    std::size_t start = 0;
    // The bound includes v.size() so that a trailing comma is noticed: for "3," the second round
    // starts at 2, reads an empty item and reports it.
    while (start <= v.size()) {
        auto comma = v.find(',', start);
        std::string item = v.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        long long f = 0;
        if (!parseInt(item, f) || f < 1)
            return inQuotes(item) + " is not a frame number (frames count from 1)";
        out.insert(f);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return {};
}

// "F:X,Y[,F:X,Y...]": frames from 1, points on the 1280x720 screen.
std::string readTapList(const std::string& v, std::map<long long, std::pair<float, float>>& out) {
    // Commas separate taps as well as X from Y, so the text is first cut at each of them.
    // "10:640,360,20:5,6" gives 10:640, 360, 20:5 and 6, and each pair of neighbours is then one
    // tap.
    std::vector<std::string> items;
    for (std::size_t start = 0;;) {
        auto comma = v.find(',', start);
        items.push_back(v.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    // An odd count means some tap lacks its Y. Checking here is also what makes items[i + 1] valid
    // in the loop below.
    if (items.size() % 2 != 0) return inQuotes(v) + " is not a list of F:X,Y taps";
    for (std::size_t i = 0; i < items.size(); i += 2) {
        std::string tap = items[i] + "," + items[i + 1];
        auto colon = items[i].find(':');
        long long f = 0;
        double x = 0, y = 0;
        if (colon == std::string::npos || !parseInt(items[i].substr(0, colon), f) ||
            !parseDouble(items[i].substr(colon + 1), x) || !parseDouble(items[i + 1], y))
            return inQuotes(tap) + " is not a tap F:X,Y";
        if (f < 1) return inQuotes(tap) + ": frames count from 1";
        // The upper edges are excluded, so X may be 1279.5 but not 1280.
        if (x < 0 || x >= kTapWidth || y < 0 || y >= kTapHeight)
            return inQuotes(tap) + " is outside the 1280x720 screen";
        // A frame has one tap at most; a later one for the same frame replaces the earlier.
        out[f] = {static_cast<float>(x), static_cast<float>(y)};
    }
    return {};
}

// The whole command line, in the order the usage text lists it: adding an
// option is one entry here (and its field in AppOptions).
struct CommandLine {
    // The registered callbacks keep references to the AppOptions given to the constructor, so it
    // must outlive this object.
    CLI::App app{"", "emberball"};

    explicit CommandLine(AppOptions& o) {
        app.set_help_flag(); // --help is an ordinary flag: main prints the text
        app.allow_extras();  // unknown arguments are reported in our own words
        auto formatter = std::make_shared<CLI::Formatter>();
        formatter->column_width(22);
        formatter->label("OPTIONS", "options");
        app.formatter(formatter);

        // What a player may need first; then what developers, testers and
        // operators use, in a section of its own.
        group = "Options";
        text("--data-dir", "DIR", "folder for preferences and the save file", o.dataDir);
        text("--content", "DIR", "content folder", o.contentDir);
        value("--log-level", "LEVEL", "info, warning, error or off", [&o](const std::string& v) {
            if (v != "info" && v != "warning" && v != "error" && v != "off")
                return inQuotes(v) + " is not one of info, warning, error, off";
            o.logLevel = v;
            return std::string();
        });
        flag("--no-analytics", "record and send no analytics (as EMBERBALL_NO_ANALYTICS=1 does)",
             o.noAnalytics);
        flag("-h,--help", "this text", o.help);
        flag("--version", "print the version and exit", o.version);

        group = "Developer options";
        text("--scene", "NAME", "start scene (default: the first in the scene list)", o.scene);
        flag("--headless", "run without a window, sound or input devices", o.headless);
        // Zero is accepted and runs no frames. Negative values are refused because a negative
        // count in AppOptions means running until quit.
        value("--frames", "N", "run N frames, then quit", [&o](const std::string& v) {
            return parseInt(v, o.frames) && o.frames >= 0 ? ""
                                                          : inQuotes(v) + " is not a whole number of frames";
        });
        value("--dt", "SECONDS", "fixed frame time (headless default 1/60)", [&o](const std::string& v) {
            // An unusable value leaves the optional empty, and that is what selects the error
            // text.
            o.dt = parseFrameTime(v);
            return o.dt ? std::string()
                        : inQuotes(v) + " is not a frame time in seconds (" + kFrameTimeRange + ")";
        });
        value("--seed", "N", "random seed", [&o](const std::string& v) {
            long long s = 0;
            if (!parseInt(v, s) || s < 0) return inQuotes(v) + " is not a non-negative whole number";
            o.seed = static_cast<std::uint64_t>(s);
            // Tells an explicit --seed 0 from the default 0, so that a replay's own seed is used
            // only when none was given.
            o.seedGiven = true;
            return std::string();
        });
        value("--press-at", "F1,F2..", "pointer presses on those frames (counted from 1)",
              [&o](const std::string& v) { return readPressList(v, o.pressAt); });
        value("--tap-at", "F:X,Y[,F:X,Y..]", "pointer presses at X,Y of a 1280x720 screen on frames F",
              [&o](const std::string& v) { return readTapList(v, o.tapAt); });
        text("--record", "FILE", "write this session's presses to FILE", o.record);
        text("--replay", "FILE", "play recorded presses back, headless", o.replay);
        text("--screenshot", "FILE", "save a PNG of the last frame of a --frames run", o.screenshot);
        text("--frame-times", "FILE", "write each frame's time in ms to FILE, one a line", o.frameTimes);
        flag("--dump-prefs", "on exit print every stored key, sorted", o.dumpPrefs);
        flag("--dump-ui", "on exit print every button and toggle that takes a press, in 1280x720 pixels",
             o.dumpUi);
        flag("--startup-profile", "print where the time before the first frame went", o.startupProfile);
        value("--analytics-server", "URL", "send analytics to this collector (http or https)",
              [&o](const std::string& v) {
                  if (!eb::services::isWebAddress(v)) return inQuotes(v) + " is not an http or https address";
                  o.analyticsServer = v;
                  return std::string();
              });
        value("--ads", "RESULT", "scripted advertisements: finished, skipped, failed or never",
              [&o](const std::string& v) {
                  if (v != "finished" && v != "skipped" && v != "failed" && v != "never")
                      return inQuotes(v) + " is not one of finished, skipped, failed, never";
                  o.ads = v;
                  return std::string();
              });
        value("--ads-ready-after", "SECONDS", "scripted advertisements are ready after this long (0.5)",
              [&o](const std::string& v) {
                  double d = 0;
                  if (!parseDouble(v, d) || d < 0 || d > 3600)
                      return inQuotes(v) + " is not a number of seconds from 0 to 3600";
                  o.adsReadyAfter = d;
                  return std::string();
              });
        text("--ad-server", "URL", "VAST ad server address template (overrides the adServer setting)",
             o.adServer);
    }

    // An option taking one value; given twice, each value is read in turn.
    void value(const std::string& name, const std::string& type, const std::string& help, ReadValue read) {
        // CLI11 hands over the values of all uses of the option together. Readers that add to a
        // container therefore merge them, as with --press-at 3 --press-at 7, while readers that
        // assign keep the last. The reader is moved into the callback because it is called during
        // parsing, after this method has returned.
        CLI::callback_t callback = [name, read = std::move(read)](const CLI::results_t& values) {
            for (auto& v : values) {
                // An empty argument is refused here for each option that takes a value, so an
                // empty string in AppOptions can stand for an option that was not given.
                if (v.empty()) throw CLI::ValidationError(name + " needs a value");
                if (auto problem = read(v); !problem.empty()) throw CLI::ValidationError(name, problem);
            }
            return true;
        };
        app.add_option(name, callback, help)
            ->group(group)
            ->type_name(type)
            ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    }

    // The reader stores through a reference to out, which must still exist when the command line
    // is parsed.
    void text(const std::string& name, const std::string& type, const std::string& help, std::string& out) {
        value(name, type, help, [&out](const std::string& v) {
            out = v;
            return std::string();
        });
    }

    void flag(const std::string& name, const std::string& help, bool& out) {
        app.add_flag(name, out, help)->group(group);
    }

    // Read at the moment an option is added, so it has to be set before the options that belong
    // under it.
    std::string group; // the --help section the next options go in
};

} // namespace

std::string usageText() {
    // Registering only binds the fields and nothing is parsed, so these options just need to live
    // until the help text is made.
    AppOptions unused;
    return CommandLine(unused).app.help();
}

bool parseOptions(const std::vector<std::string>& args, AppOptions& o, std::string& error) {
    // Values go straight into o as they are read, so after a failure it may be partly filled and
    // should not be used.
    CommandLine line(o);
    // CLI11 takes the arguments last first.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    // ArgumentMismatch derives from ParseError, so its handler has to come first or the general
    // one would take it.
    try {
        line.app.parse(reversed);
    } catch (const CLI::ArgumentMismatch&) {
        // Only thrown when the arguments ran out: the last one wanted a value.
        error = args.back() + " needs a value";
        return false;
    } catch (const CLI::ParseError& e) {
        error = e.what();
        return false;
    }
    // Arguments CLI11 did not recognise are left over here because extras are allowed; the first
    // of them is named.
    if (auto extra = line.app.remaining(); !extra.empty()) {
        error = "unknown argument " + inQuotes(extra.front());
        return false;
    }
    // Checks that involve several options wait until parsing is done, so the order of the
    // arguments does not matter.
    if (!o.record.empty() && !o.replay.empty()) {
        error = "--record and --replay cannot be used together";
        return false;
    }
    // Found out before the run, not after it: the presses would be lost.
    if (std::string why; !o.record.empty() && !eb::replaceableFile(o.record, &why)) {
        error = "--record: " + why;
        return false;
    }
    // The first reason that applies is reported: without --frames the count is still -1, so that
    // message comes before any about headless runs or replays.
    if (!o.screenshot.empty()) {
        // A screenshot is of a drawn frame: only a windowed run of at least one frame has one.
        const char* why = o.frames < 0    ? "--screenshot needs --frames N"
                          : o.frames == 0 ? "--screenshot needs at least one frame (--frames 1 or more)"
                          : o.headless    ? "--screenshot cannot be used with --headless (nothing is drawn)"
                          : !o.replay.empty()
                              ? "--screenshot cannot be used with --replay (replays run headless)"
                              : nullptr;
        if (why) {
            error = why;
            return false;
        }
    }
    if (!o.frameTimes.empty() && o.headless) {
        error = "--frame-times cannot be used with --headless (nothing is presented)";
        return false;
    }
    // Searching backwards from position 0 can match only at the very start, which makes rfind a
    // prefix test. It is case-sensitive.
    if (!o.adServer.empty() && o.adServer.rfind("http://", 0) != 0 && o.adServer.rfind("https://", 0) != 0) {
        error = "--ad-server: " + inQuotes(o.adServer) + " is not an http or https address";
        return false;
    }
    return true;
}

// The flag is looked at first, so it is the one named when both are present. An unset or empty
// variable, or exactly 0, leaves the choice to the player; any other text opts out, even the word
// false.
std::string analyticsOptedOutBy(const AppOptions& options) {
    if (options.noAnalytics) return "--no-analytics";
    const char* env = std::getenv("EMBERBALL_NO_ANALYTICS");
    return env && *env && std::string(env) != "0" ? "EMBERBALL_NO_ANALYTICS" : "";
}
