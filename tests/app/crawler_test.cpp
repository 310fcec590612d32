// A player who presses everything: from the splash, headless, the crawler
// taps every button of every screen it reaches (breadth first, each run
// replaying the taps that led there), and checks which scenes it got to and
// that nothing logged an error on the way. It draws the scene graph it found
// when EB_SCENE_FLOW names an SVG file to write.
#include "tests/support/harness.hpp"
#include "tests/support/ui_dump.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr const char* kDt = "0.05";
constexpr int kSplashFrames = 80; // the splash's wait, with room
constexpr int kSettleFrames = 60; // after a tap: fades, typing and delayed loads are done
constexpr int kRepeats = 5;       // presses of a button that changes nothing visible (a dialogue's NEXT)

// Strings joined by appending (GCC 12's -Wrestrict misreads "literal" + std::string).
template <class... A> std::string cat(const A&... parts) {
    std::string s;
    ((s += parts), ...);
    return s;
}

using Widget = ebtest::DumpedWidget;

// Where a run ended up.
struct Screen {
    std::string scene;
    std::vector<Widget> widgets;
    std::vector<std::string> errors, scenesStarted;
    // What there is to press: a new key is a screen to explore. A switch
    // that only changes its caption (ON, OFF) makes no new screen.
    std::string key(bool withLabels = false) const {
        std::string k = scene;
        for (auto& w : widgets)
            k += cat("|", w.path, withLabels ? "=" : "", withLabels ? w.label : "");
        return k;
    }
};

struct Tap {
    int x, y;
};

std::string readAll(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class Crawler {
public:
    Crawler(std::string name, nlohmann::json prefs) : prefs_(std::move(prefs)) {
        root_ = fs::temp_directory_path() / cat("eb_crawl_", std::to_string(::getpid()), "_", name);
        fs::remove_all(root_);
        fs::create_directories(root_);
    }
    ~Crawler() {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    // One run from the splash with these taps, in a data folder of its own.
    Screen run(const std::vector<Tap>& taps) {
        int n = counter_++;
        fs::path data = root_ / cat("d", std::to_string(n));
        fs::create_directories(data);
        if (!prefs_.is_null()) std::ofstream(data / "prefs.json") << prefs_.dump();
        std::string tapArg;
        int frame = kSplashFrames;
        for (auto& t : taps) {
            tapArg += cat(tapArg.empty() ? "" : ",", std::to_string(frame), ":", std::to_string(t.x), ",",
                          std::to_string(t.y));
            frame += kSettleFrames;
        }
        fs::path err = data / "log.txt";
        std::string cmd = cat(EB_EMBERBALL_EXE, " --headless --dt ", kDt, " --data-dir '", data.string(),
                              "' --frames ", std::to_string(frame), " --dump-ui",
                              tapArg.empty() ? "" : " --tap-at ", tapArg, " 2>'", err.string(), "'");
        Screen s;
        s.widgets = ebtest::parseUiDump(ebtest::commandOutput(cmd));
        const std::string text = readAll(err);
        std::istringstream log(text);
        for (std::string line; std::getline(log, line);)
            if (line.rfind("[error]", 0) == 0) s.errors.push_back(line);
        s.scenesStarted = ebtest::scenesStarted(text);
        s.scene = s.scenesStarted.empty() ? "" : s.scenesStarted.back();
        fs::remove_all(data);
        return s;
    }

    // Breadth first over what the screens look like, from the splash.
    void crawl() {
        struct Node {
            std::vector<Tap> taps;
            Screen screen;
        };
        std::vector<Node> frontier{{{}, run({})}};
        first = frontier[0].screen;
        note(frontier[0].screen, "", frontier[0].screen);
        seen_.insert(frontier[0].screen.key());
        while (!frontier.empty()) {
            struct Job {
                const Node* from;
                Widget widget;
                std::vector<Node> found;
            };
            std::vector<Job> jobs;
            for (auto& n : frontier)
                for (auto& w : n.screen.widgets)
                    jobs.push_back({&n, w, {}});
            std::atomic<std::size_t> next{0};
            auto work = [&] {
                for (std::size_t i; (i = next++) < jobs.size();) {
                    Job& j = jobs[i];
                    std::vector<Tap> taps = j.from->taps;
                    for (int k = 0; k < kRepeats; ++k) {
                        taps.push_back({j.widget.x + j.widget.w / 2, j.widget.y + j.widget.h / 2});
                        Screen s = run(taps);
                        j.found.push_back({taps, s});
                        // Pressed again only while nothing at all changed (a dialogue still typing).
                        if (s.key(true) != j.from->screen.key(true)) break;
                    }
                }
            };
            std::vector<std::thread> pool;
            for (int t = 0; t < 4; ++t)
                pool.emplace_back(work);
            for (auto& t : pool)
                t.join();
            std::vector<Node> nextFrontier;
            for (auto& j : jobs)
                for (auto& f : j.found) {
                    note(j.from->screen,
                         j.widget.label.empty() ? fs::path(j.widget.path).filename().string()
                                                : j.widget.label,
                         f.screen);
                    if (seen_.insert(f.screen.key()).second) nextFrontier.push_back(f);
                }
            frontier = std::move(nextFrontier);
        }
    }

    std::set<std::string> reached;
    std::vector<std::string> errors;
    Screen first;                                                               // what the splash leads to
    std::map<std::pair<std::string, std::string>, std::set<std::string>> edges; // (from, to) -> buttons

    void writeGraph(const fs::path& svg) const {
        std::ostringstream dot;
        dot << "digraph flow {\n  rankdir=LR;\n  node [shape=box, style=\"rounded,filled\", "
               "fillcolor=\"#fff1dc\", fontname=\"DejaVu Sans\"];\n  edge [fontname=\"DejaVu Sans\", "
               "fontsize=9];\n";
        for (auto& [ends, labels] : edges) {
            std::string label;
            for (auto& l : labels)
                label += cat(label.empty() ? "" : ", ", l);
            auto esc = [](std::string s) {
                std::string o;
                for (char c : s)
                    o += c == '"' ? std::string("\\\"") : c == '\n' ? std::string(" ") : std::string(1, c);
                return o;
            };
            dot << "  \"" << esc(ends.first) << "\" -> \"" << esc(ends.second) << "\" [label=\"" << esc(label)
                << "\"];\n";
        }
        dot << "}\n";
        fs::path dotFile = root_ / "flow.dot";
        std::ofstream(dotFile) << dot.str();
        std::string cmd = cat("dot -Tsvg '", dotFile.string(), "' -o '", svg.string(), "'");
        EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    }

private:
    void note(const Screen& from, const std::string& button, const Screen& to) {
        for (auto& s : to.scenesStarted)
            reached.insert(s);
        for (auto& e : to.errors)
            errors.push_back(cat(to.scene, ": ", e));
        if (!button.empty() && from.scene != to.scene && !to.scene.empty())
            edges[{from.scene, to.scene}].insert(button);
        // Scenes that move on by themselves (the splash after its wait).
        if (button.empty())
            for (std::size_t i = 1; i < to.scenesStarted.size(); ++i)
                edges[{to.scenesStarted[i - 1], to.scenesStarted[i]}].insert("(after a wait)");
    }

    fs::path root_;
    nlohmann::json prefs_;
    std::atomic<int> counter_{0};
    std::set<std::string> seen_;
};

std::vector<std::string> sceneList() {
    std::ifstream in(ebtest::gameContentDir() / "scenes.json");
    return nlohmann::json::parse(in)["scenes"].get<std::vector<std::string>>();
}

std::string missing(const std::set<std::string>& want, const std::set<std::string>& got) {
    std::string out;
    for (auto& s : want)
        if (!got.count(s)) out += cat(" \"", s, "\"");
    return out;
}

std::string lines(const std::vector<std::string>& v) {
    std::string out;
    for (std::size_t i = 0; i < v.size() && i < 20; ++i)
        out += cat(v[i], "\n");
    return out;
}

} // namespace

TEST(SceneCrawler, AFreshInstallReachesEveryScreenOfTheFirstWorldWithoutAnError) {
    Crawler c("fresh", nullptr);
    c.crawl();
    std::set<std::string> want = {"Splash",      "Start",         "MainMenuW1", "WORLD 1 LEVELS",
                                  "WorldMenuW1", "W1 Intro Anim", "Store",      "Level 1"};
    EXPECT_EQ(missing(want, c.reached), "");
    EXPECT_EQ(lines(c.errors), "");
    EXPECT_EQ(c.reached.count("MainMenuW2"), 0u) << "world 2 opens with its first level";
    // The first start asks about usage data and personalised ads before anything else.
    std::set<std::string> asked;
    for (auto& w : c.first.widgets)
        if (w.path.rfind("/UI/Privacy/", 0) == 0) asked.insert(w.label);
    EXPECT_EQ(asked, (std::set<std::string>{"ACCEPT ALL", "BEFORE YOU PLAY", "CONFIRM CHOICES", "OFF"}));
}

TEST(SceneCrawler, WithEveryLevelOpenEveryScreenAndLevelIsReachedThroughTheMenus) {
    auto value = [](const char* type, nlohmann::json v) { return nlohmann::json{{type, v}}; };
    nlohmann::json prefs = {{"format", 1},
                            {"values",
                             {{"LevelReached", value("int", 40)},
                              {"NoTimes", value("int", 1)},
                              {"LevelSelectActive", value("int", 1)},
                              {"HowToPlay", value("int", 0)},
                              {"FirstRun", value("int", 3)},
                              {"CurrentLevel", value("string", "Level 1")}}}};
    Crawler c("open", prefs);
    c.crawl();
    // The developer's demo is no part of the game, and the boss's death scene
    // comes from beating the boss, not from a button.
    std::set<std::string> want;
    for (auto& s : sceneList())
        if (s != "Demo" && s != "Level 40 Anim Death Scene") want.insert(s);
    EXPECT_EQ(missing(want, c.reached), "");
    EXPECT_EQ(lines(c.errors), "");
    if (const char* svg = std::getenv("EB_SCENE_FLOW"); svg && *svg) c.writeGraph(svg);
}
