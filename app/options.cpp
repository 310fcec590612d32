#include "app/options.hpp"

#include <charconv>
#include <cmath>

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

} // namespace

const char* usageText() {
    return "Usage: emberball [options]\n"
           "  --scene NAME        start scene (default: the first in the scene list)\n"
           "  --headless          run without a window, sound or input devices\n"
           "  --frames N          run N frames, then quit\n"
           "  --dt SECONDS        fixed frame time (headless default 1/60)\n"
           "  --seed N            random seed\n"
           "  --data-dir DIR      folder for preferences and the save file\n"
           "  --content DIR       content folder\n"
           "  --press-at F1,F2..  pointer presses on those frames (counted from 1)\n"
           "  --record FILE       write this session's presses to FILE\n"
           "  --replay FILE       play recorded presses back, headless\n"
           "  --autoplay FILE     search presses that win --scene and write them as a replay\n"
           "  --screenshot FILE   save a PNG of the last frame of a --frames run\n"
           "  --dump-prefs        on exit print every stored key, sorted\n"
           "  --log-level LEVEL   info, warning, error or off\n"
           "  --help              this text\n";
}

bool parseOptions(const std::vector<std::string>& args, AppOptions& o, std::string& error) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size() || args[i + 1].empty()) {
                error = a + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--dump-prefs") {
            o.dumpPrefs = true;
        } else if (a == "--scene") {
            if (!value(o.scene)) return false;
        } else if (a == "--frames") {
            if (!value(v)) return false;
            if (!parseInt(v, o.frames) || o.frames < 0) {
                error = "--frames: \"" + v + "\" is not a whole number of frames";
                return false;
            }
        } else if (a == "--dt") {
            if (!value(v)) return false;
            double d = 0;
            if (!parseDouble(v, d) || d <= 0 || d > 1) {
                error = "--dt: \"" + v + "\" is not a frame time in seconds (0 < dt <= 1)";
                return false;
            }
            o.dt = d;
        } else if (a == "--seed") {
            if (!value(v)) return false;
            long long s = 0;
            if (!parseInt(v, s) || s < 0) {
                error = "--seed: \"" + v + "\" is not a non-negative whole number";
                return false;
            }
            o.seed = static_cast<std::uint64_t>(s);
            o.seedGiven = true;
        } else if (a == "--data-dir") {
            if (!value(o.dataDir)) return false;
        } else if (a == "--content") {
            if (!value(o.contentDir)) return false;
        } else if (a == "--press-at") {
            if (!value(v)) return false;
            std::size_t start = 0;
            while (start <= v.size()) {
                auto comma = v.find(',', start);
                std::string item =
                    v.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
                long long f = 0;
                if (!parseInt(item, f) || f < 1) {
                    error = "--press-at: \"" + item + "\" is not a frame number (frames count from 1)";
                    return false;
                }
                o.pressAt.insert(f);
                if (comma == std::string::npos) break;
                start = comma + 1;
            }
        } else if (a == "--record") {
            if (!value(o.record)) return false;
        } else if (a == "--autoplay") {
            if (!value(o.autoplay)) return false;
        } else if (a == "--replay") {
            if (!value(o.replay)) return false;
        } else if (a == "--screenshot") {
            if (!value(o.screenshot)) return false;
        } else if (a == "--log-level") {
            if (!value(o.logLevel)) return false;
            if (o.logLevel != "info" && o.logLevel != "warning" && o.logLevel != "error" &&
                o.logLevel != "off") {
                error = "--log-level: \"" + o.logLevel + "\" is not one of info, warning, error, off";
                return false;
            }
        } else {
            error = "unknown argument \"" + a + "\"";
            return false;
        }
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
