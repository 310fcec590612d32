#include "app/options.hpp"

#include <CLI/CLI.hpp>
#include <charconv>
#include <cmath>
#include <functional>

namespace {

bool parseInt(const std::string& s, long long& v) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    return ec == std::errc() && p == s.data() + s.size();
}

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

std::string readPressList(const std::string& v, std::set<long long>& out) {
    std::size_t start = 0;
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

// The whole command line, in the order the usage text lists it: adding an
// option is one entry here (and its field in AppOptions).
struct CommandLine {
    CLI::App app{"", "emberball"};

    explicit CommandLine(AppOptions& o) {
        app.set_help_flag(); // --help is an ordinary flag: main prints the text
        app.allow_extras();  // unknown arguments are reported in our own words
        auto formatter = std::make_shared<CLI::Formatter>();
        formatter->column_width(22);
        formatter->label("OPTIONS", "options");
        app.formatter(formatter);

        text("--scene", "NAME", "start scene (default: the first in the scene list)", o.scene);
        flag("--headless", "run without a window, sound or input devices", o.headless);
        value("--frames", "N", "run N frames, then quit", [&o](const std::string& v) {
            return parseInt(v, o.frames) && o.frames >= 0 ? ""
                                                          : inQuotes(v) + " is not a whole number of frames";
        });
        value("--dt", "SECONDS", "fixed frame time (headless default 1/60)", [&o](const std::string& v) {
            double d = 0;
            if (!parseDouble(v, d) || d <= 0 || d > 1)
                return inQuotes(v) + " is not a frame time in seconds (0 < dt <= 1)";
            o.dt = d;
            return std::string();
        });
        value("--seed", "N", "random seed", [&o](const std::string& v) {
            long long s = 0;
            if (!parseInt(v, s) || s < 0) return inQuotes(v) + " is not a non-negative whole number";
            o.seed = static_cast<std::uint64_t>(s);
            o.seedGiven = true;
            return std::string();
        });
        text("--data-dir", "DIR", "folder for preferences and the save file", o.dataDir);
        text("--content", "DIR", "content folder", o.contentDir);
        value("--press-at", "F1,F2..", "pointer presses on those frames (counted from 1)",
              [&o](const std::string& v) { return readPressList(v, o.pressAt); });
        text("--record", "FILE", "write this session's presses to FILE", o.record);
        text("--replay", "FILE", "play recorded presses back, headless", o.replay);
        text("--autoplay", "FILE", "search presses that win --scene and write them as a replay", o.autoplay);
        text("--screenshot", "FILE", "save a PNG of the last frame of a --frames run", o.screenshot);
        flag("--dump-prefs", "on exit print every stored key, sorted", o.dumpPrefs);
        value("--log-level", "LEVEL", "info, warning, error or off", [&o](const std::string& v) {
            if (v != "info" && v != "warning" && v != "error" && v != "off")
                return inQuotes(v) + " is not one of info, warning, error, off";
            o.logLevel = v;
            return std::string();
        });
        flag("-h,--help", "this text", o.help);
    }

    // An option taking one value; given twice, each value is read in turn.
    void value(const std::string& name, const std::string& type, const std::string& help, ReadValue read) {
        CLI::callback_t callback = [name, read = std::move(read)](const CLI::results_t& values) {
            for (auto& v : values) {
                if (v.empty()) throw CLI::ValidationError(name + " needs a value");
                if (auto problem = read(v); !problem.empty()) throw CLI::ValidationError(name, problem);
            }
            return true;
        };
        app.add_option(name, callback, help)
            ->type_name(type)
            ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    }

    void text(const std::string& name, const std::string& type, const std::string& help, std::string& out) {
        value(name, type, help, [&out](const std::string& v) {
            out = v;
            return std::string();
        });
    }

    void flag(const std::string& name, const std::string& help, bool& out) { app.add_flag(name, out, help); }
};

} // namespace

std::string usageText() {
    AppOptions unused;
    return CommandLine(unused).app.help();
}

bool parseOptions(const std::vector<std::string>& args, AppOptions& o, std::string& error) {
    CommandLine line(o);
    // CLI11 takes the arguments last first.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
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
    if (auto extra = line.app.remaining(); !extra.empty()) {
        error = "unknown argument " + inQuotes(extra.front());
        return false;
    }
    if (!o.record.empty() && !o.replay.empty()) {
        error = "--record and --replay cannot be used together";
        return false;
    }
    if (!o.screenshot.empty() && o.frames < 0) {
        error = "--screenshot needs --frames N";
        return false;
    }
    return true;
}
