/*
 * Turns a recorded session into line-based text and back. serialize() writes the header, the
 * single-value fields, the presses and taps in frame order, then the end mark. parse() reads one
 * line at a time, and the version from the header decides which keys it accepts and how strict it
 * is. readReplay() adds the file access and puts the file's name before parse's messages.
 */
#include "app/replay.hpp"

#include "platform/core/files.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <sstream>

std::string Replay::serialize() const {
    std::ostringstream o;
    char dtText[64];
    // 17 significant digits bring a double back exactly, so the replayed frame time does not drift
    // from the recorded one; the floats of a tap need only 9.
    std::snprintf(dtText, sizeof dtText, "%.17g", dt);
    o << "emberball-replay " << version << "\nseed " << seed << "\ndt " << dtText << "\nscene " << scene
      << "\nframes " << frames << "\n";
    for (auto p : presses)
        o << "press " << p << "\n";
    for (auto& [f, at] : taps) {
        char point[64];
        std::snprintf(point, sizeof point, "%.9g %.9g", static_cast<double>(at.first),
                      static_cast<double>(at.second));
        o << "tap " << f << " " << point << "\n";
    }
    o << "end\n";
    return o.str();
}

// The output is reset first and filled as lines are read, so after a false return it may hold part
// of the file.
bool Replay::parse(const std::string& text, Replay& r, std::string& error) {
    std::istringstream in(text);
    std::string line;
    int n = 0;
    bool header = false, ended = false;
    std::set<std::string> seen;
    r = Replay{};
    // The whole text must be a number: "42x" and an empty value are refused, as is one too large
    // for long long.
    auto num = [](const std::string& s, long long& v) {
        auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
        return ec == std::errc() && p == s.data() + s.size();
    };
    while (std::getline(in, line)) {
        ++n;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        auto sp = line.find(' ');
        std::string key = line.substr(0, sp), val = sp == std::string::npos ? "" : line.substr(sp + 1);
        auto bad = [&](const std::string& what) {
            error = "line " + std::to_string(n) + ": " + what;
            return false;
        };
        long long v = 0;
        if (ended) return bad("text after \"end\"");
        // Presses and taps may repeat; a second line of another key would silently replace the
        // first value, so it is refused.
        if (header && key != "press" && key != "tap" && !seen.insert(key).second)
            return bad("\"" + key + "\" given twice");
        if (!header) {
            if (key != "emberball-replay" || !num(val, v) || v < 1)
                return bad("not a replay file (no header)");
            if (v > kVersion) return bad("replay format " + val + " is newer than this game understands");
            r.version = static_cast<int>(v);
            header = true;
        } else if (key == "seed") {
            if (!num(val, v) || v < 0) return bad("bad seed");
            r.seed = static_cast<std::uint64_t>(v);
        } else if (key == "dt") {
            try {
                std::size_t used = 0;
                r.dt = std::stod(val, &used);
                // stod accepts a number with text after it, so the count of used characters is
                // compared; the negated range also refuses NaN.
                if (used != val.size() || !(r.dt > 0 && r.dt <= 1)) return bad("bad frame time");
            } catch (...) {
                return bad("bad frame time");
            }
        } else if (key == "scene") {
            // A scene name is printable text: a stray control byte could not be written back the same.
            for (unsigned char c : val)
                if (c < 0x20 || c == 0x7f) return bad("bad scene name");
            r.scene = val;
        } else if (key == "frames") {
            if (!num(val, v) || v < 0) return bad("bad frame count");
            r.frames = v;
        } else if (key == "press") {
            if (!num(val, v) || v < 1) return bad("bad press frame");
            r.presses.insert(v);
        } else if (key == "tap" && r.version >= 3) {
            std::istringstream parts(val);
            long long f = 0;
            double x = -1, y = -1;
            std::string rest;
            // Reading a fourth part must fail, so "90 640 600 1" is refused. x = 1280 is already
            // off the screen, as the range ends before it.
            if (!(parts >> f >> x >> y) || (parts >> rest) || f < 1 || !(x >= 0 && x < 1280) ||
                !(y >= 0 && y < 720))
                return bad("bad tap (want: tap FRAME X Y on the 1280x720 screen)");
            r.taps[f] = {static_cast<float>(x), static_cast<float>(y)};
        } else if (key == "end" && r.version >= 2) {
            ended = true;
        } else if (r.version >= 2) {
            return bad("unknown key \"" + key + "\"");
        }
        // Version 1 files skipped keys they did not know; they still do.
    }
    if (!header) {
        error = "empty replay file";
        return false;
    }
    // A version 3 file cut after "press 42" has only valid lines, so the missing end mark is the
    // sole sign of the loss.
    if (r.version >= 2 && !ended) {
        error = "the replay is cut short (no \"end\" line)";
        return false;
    }
    if (r.version < 2)
        r.warning = "replay format " + std::to_string(r.version) + " has no end marker; it may be cut short";
    return true;
}

bool readReplay(const std::filesystem::path& file, Replay& out, std::string& error) {
    std::string why;
    auto text = eb::readFile(file, eb::fileLimit::kReplay, &why);
    if (!text) {
        error = "cannot read replay " + why;
        return false;
    }
    if (!Replay::parse(*text, out, error)) {
        error = file.string() + ": " + error;
        return false;
    }
    return true;
}
