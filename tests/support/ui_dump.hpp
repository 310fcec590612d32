#pragma once
// Reading a run of the game executable from outside: what --dump-ui printed
// and which scenes the log says were started.
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace ebtest {

struct DumpedWidget {
    std::string path, label;
    int x = 0, y = 0, w = 0, h = 0;
};

// Everything `cmd` writes to its standard output.
inline std::string commandOutput(const std::string& cmd) {
    std::string out;
    if (FILE* p = ::popen(cmd.c_str(), "r")) {
        char buf[1024];
        while (std::fgets(buf, sizeof buf, p))
            out += buf;
        ::pclose(p);
    }
    return out;
}

// A "quoted" field of a dump line, with \n read back as a line break.
inline std::string unquote(std::istringstream& in) {
    std::string out;
    char c = 0;
    in >> std::ws;
    if (!in.get(c) || c != '"') return out;
    while (in.get(c) && c != '"') {
        if (c == '\\' && in.get(c) && c == 'n') c = '\n';
        out += c;
    }
    return out;
}

// The `ui "<path>" x y w h "<label>"` lines of --dump-ui.
inline std::vector<DumpedWidget> parseUiDump(const std::string& out) {
    std::vector<DumpedWidget> widgets;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("ui ", 0) != 0) continue;
        std::istringstream in(line.substr(3));
        DumpedWidget w;
        w.path = unquote(in);
        in >> w.x >> w.y >> w.w >> w.h;
        w.label = unquote(in);
        widgets.push_back(w);
    }
    return widgets;
}

// The scenes of the "scene started: NAME" lines, in order.
inline std::vector<std::string> scenesStarted(const std::string& log) {
    std::vector<std::string> scenes;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);)
        if (auto at = line.find("scene started: "); at != std::string::npos)
            scenes.push_back(line.substr(at + 15));
    return scenes;
}

} // namespace ebtest
