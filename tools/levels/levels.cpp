#include "tools/levels/levels.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace levels {

namespace {

struct Fail {
    std::string what;
};

[[noreturn]] void fail(const std::string& what) {
    throw Fail{what};
}

// Coordinates rounded so that sums like 0.1 + 0.2 do not leak digits into the scenes.
OJson num(double v) {
    double r = std::round(v * 10000.0) / 10000.0;
    if (r == std::floor(r) && std::abs(r) < 1e12) return static_cast<long long>(r);
    return r;
}

OJson vec(double x, double y, double z) {
    return OJson::array({num(x), num(y), num(z)});
}

bool readJson(const fs::path& file, OJson& out, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = file.string() + ": cannot read";
        return false;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    try {
        out = OJson::parse(ss.str());
    } catch (const std::exception& e) {
        error = file.string() + ": malformed JSON (" + e.what() + ")";
        return false;
    }
    return true;
}

// ---- Reading a description strictly ----

double number(const OJson& j, const std::string& where) {
    if (!j.is_number()) fail(where + ": expected a number");
    return j.get<double>();
}

std::string text(const OJson& j, const std::string& where) {
    if (!j.is_string()) fail(where + ": expected a string");
    return j.get<std::string>();
}

void onlyKeys(const OJson& j, const std::string& where, std::initializer_list<const char*> keys) {
    if (!j.is_object()) fail(where + ": expected an object");
    for (auto& item : j.items()) {
        const std::string& k = item.key();
        if (std::none_of(keys.begin(), keys.end(), [&](const char* n) { return k == n; }))
            fail(where + ": unknown key \"" + k + "\"");
    }
}

const OJson* opt(const OJson& j, const char* key) {
    auto it = j.find(key);
    return it == j.end() ? nullptr : &*it;
}

struct Floor {
    double from = 0, to = 0, top = 0, width = 4;
    OJson move;        // [dx, dy, dz] of a moving floor, or null
    double period = 4; // seconds of one swing there and back
    double phase = 0;  // share of a period already done at the start
    double sink = 0;   // units per second a sinking floor drops once the ball lands
};

Floor readFloor(const OJson& j, const std::string& where, double lane) {
    Floor f;
    f.width = lane;
    if (j.is_array()) {
        if (j.size() < 2 || j.size() > 3) fail(where + ": a floor is [from, to] or [from, to, top]");
        f.from = number(j[0], where);
        f.to = number(j[1], where);
        if (j.size() == 3) f.top = number(j[2], where);
    } else {
        onlyKeys(j, where, {"from", "to", "top", "width", "move", "period", "phase", "sink"});
        if (!j.contains("from") || !j.contains("to")) fail(where + ": a floor needs \"from\" and \"to\"");
        f.from = number(j["from"], where + ".from");
        f.to = number(j["to"], where + ".to");
        if (auto* v = opt(j, "top")) f.top = number(*v, where + ".top");
        if (auto* v = opt(j, "width")) f.width = number(*v, where + ".width");
        if (auto* v = opt(j, "move")) {
            if (!v->is_array() || v->size() != 3) fail(where + ".move: expected [dx, dy, dz]");
            for (auto& c : *v)
                number(c, where + ".move");
            f.move = *v;
        }
        if (auto* v = opt(j, "period")) f.period = number(*v, where + ".period");
        if (auto* v = opt(j, "phase")) f.phase = number(*v, where + ".phase");
        if (auto* v = opt(j, "sink")) f.sink = number(*v, where + ".sink");
        if (f.period <= 0) fail(where + ".period: must be above 0");
        if (f.sink < 0) fail(where + ".sink: must not be negative");
    }
    if (f.to <= f.from) fail(where + ": \"to\" must lie after \"from\"");
    if (f.width <= 0) fail(where + ".width: must be above 0");
    return f;
}

// The top the ball meets at x: the highest floor there, else the last floor before x.
double groundAt(const std::vector<Floor>& floors, double x) {
    double best = -1e9, before = 0, beforeEnd = -1e9;
    for (auto& f : floors) {
        if (x >= f.from && x <= f.to) best = std::max(best, f.top);
        if (f.to < x && f.to > beforeEnd) {
            beforeEnd = f.to;
            before = f.top;
        }
    }
    return best > -1e8 ? best : before;
}

OJson templated(const std::string& tmpl, const std::string& name, OJson position, OJson scale = nullptr) {
    OJson o = {{"template", tmpl}, {"name", name}, {"position", std::move(position)}};
    if (!scale.is_null()) o["scale"] = std::move(scale);
    return o;
}

struct Theme {
    std::string floor, trim;
    OJson prop; // {"template", "y", "z", "scale"}
    std::map<std::string, std::string> enemies;
    double lane = 4;
};

Theme readTheme(const OJson& w, const std::string& where) {
    Theme t;
    t.floor = text(w.value("floor", OJson()), where + ".floor");
    t.trim = text(w.value("trim", OJson()), where + ".trim");
    t.prop = w.value("prop", OJson());
    if (!t.prop.is_object() || !t.prop.contains("template"))
        fail(where + ".prop: expected {\"template\": ...}");
    auto en = w.value("enemies", OJson());
    if (!en.is_object() || en.empty()) fail(where + ".enemies: expected kinds and their templates");
    for (auto& [k, v] : en.items())
        t.enemies[k] = text(v, where + ".enemies." + k);
    if (auto* v = opt(w, "lane")) t.lane = number(*v, where + ".lane");
    return t;
}

struct Course {
    OJson objects = OJson::array();
    int rings = 0, crates = 0, gaps = 0;
};

void addFloors(const std::vector<Floor>& floors, const Theme& th, OJson& children) {
    int n = 0;
    for (auto& f : floors) {
        ++n;
        std::string id = std::to_string(n);
        double len = f.to - f.from, cx = (f.from + f.to) / 2, edge = f.width / 2 + 0.05;
        bool moves = !f.move.is_null() || f.sink > 0;
        if (!moves) {
            children.push_back(
                templated(th.floor, "Floor " + id, vec(cx, f.top - 0.5, 0), vec(len, 1, f.width)));
            children.push_back(
                templated(th.trim, "Trim " + id + "L", vec(cx, f.top + 0.02, edge), vec(len, 0.08, 0.12)));
            children.push_back(
                templated(th.trim, "Trim " + id + "R", vec(cx, f.top + 0.02, -edge), vec(len, 0.08, 0.12)));
            continue;
        }
        // A floor that moves carries its slab and trims, so they move as one.
        OJson holder = {{"name", "Floor " + id}, {"position", vec(cx, f.top, 0)}};
        OJson comps = OJson::array();
        if (!f.move.is_null())
            comps.push_back({{"type", "MovingPlatform"},
                             {"offset", f.move},
                             {"period", num(f.period)},
                             {"phase", num(f.phase)}});
        if (f.sink > 0) comps.push_back({{"type", "SinkingPlatform"}, {"sinkSpeed", num(f.sink)}});
        holder["components"] = comps;
        holder["children"] =
            OJson::array({templated(th.floor, "Slab", vec(0, -0.5, 0), vec(len, 1, f.width)),
                          templated(th.trim, "Trim L", vec(0, 0.02, edge), vec(len, 0.08, 0.12)),
                          templated(th.trim, "Trim R", vec(0, 0.02, -edge), vec(len, 0.08, 0.12))});
        children.push_back(holder);
    }
}

OJson spawnerObject(const OJson& s, const std::string& where, const Theme& th, int index) {
    onlyKeys(s, where, {"name", "from", "x", "start", "wait", "enemies", "height"});
    std::string from = text(s.value("from", OJson()), where + ".from");
    double a = 0, b = 0;
    const OJson& x = s.value("x", OJson());
    if (x.is_array() && x.size() == 2) {
        a = number(x[0], where + ".x");
        b = number(x[1], where + ".x");
    } else {
        a = b = number(x, where + ".x");
    }
    if (b < a) fail(where + ".x: the range must run forward");
    double mid = (a + b) / 2, half = (b - a) / 2;
    OJson pos, rot;
    if (from == "left") {
        pos = vec(mid, 0, 9), rot = vec(0, 90, 0);
    } else if (from == "right") {
        pos = vec(mid, 0, -9), rot = vec(0, -90, 0);
    } else if (from == "ahead") {
        pos = vec(mid, 0, 0), rot = vec(0, 180, 0);
    } else if (from == "above") {
        double h = s.contains("height") ? number(s["height"], where + ".height") : 10;
        pos = vec(mid, h, 0), rot = vec(0, 0, -90);
    } else {
        fail(where + ".from: expected \"left\", \"right\", \"ahead\" or \"above\", got \"" + from + "\"");
    }
    const OJson& w = s.value("wait", OJson());
    if (!w.is_array() || w.size() != 2) fail(where + ".wait: expected [least, most] seconds");
    double least = number(w[0], where + ".wait"), most = number(w[1], where + ".wait");
    if (least <= 0 || most < least) fail(where + ".wait: need 0 < least <= most");
    const OJson& en = s.value("enemies", OJson());
    if (!en.is_array() || en.size() != 2) fail(where + ".enemies: expected two enemy kinds");
    OJson enemies = OJson::array();
    for (auto& e : en) {
        std::string kind = text(e, where + ".enemies");
        auto it = th.enemies.find(kind);
        if (it == th.enemies.end()) fail(where + ".enemies: no enemy kind \"" + kind + "\" in this world");
        enemies.push_back(it->second);
    }
    double start = s.contains("start") ? number(s["start"], where + ".start") : 0;
    if (start < 0 || start != std::floor(start)) fail(where + ".start: whole seconds, not negative");
    std::string name =
        s.contains("name") ? text(s["name"], where + ".name") : "Spawner " + std::to_string(index);
    return {{"name", name},
            {"position", pos},
            {"rotation", rot},
            {"components", OJson::array({{{"type", "Spawner"},
                                          {"enemies", enemies},
                                          {"spawnValues", vec(half, 0, 0)},
                                          {"startWait", static_cast<int>(start)},
                                          {"spawnLeastWait", num(least)},
                                          {"spawnMostWait", num(most)}}})}};
}

void substitute(OJson& j, const std::map<std::string, OJson>& values, std::vector<std::string>& path) {
    static const std::regex one(R"(\$\{([A-Za-z0-9_]+)\})");
    auto look = [&](const std::string& key) -> const OJson& {
        auto it = values.find(key);
        if (it == values.end()) {
            std::string where;
            for (auto& p : path)
                where += p;
            fail("frame" + where + ": unknown value \"${" + key + "}\"");
        }
        return it->second;
    };
    if (j.is_string()) {
        const std::string s = j.get<std::string>();
        std::smatch m;
        if (std::regex_match(s, m, one)) {
            j = look(m[1].str());
            return;
        }
        if (s.find("${") == std::string::npos) return;
        std::string out;
        auto begin = s.cbegin();
        for (std::sregex_iterator it(s.begin(), s.end(), one), end; it != end; ++it) {
            out.append(begin, s.cbegin() + it->position());
            const OJson& v = look((*it)[1].str());
            out += v.is_string() ? v.get<std::string>() : v.dump();
            begin = s.cbegin() + it->position() + it->length();
        }
        out.append(begin, s.cend());
        j = out;
    } else if (j.is_array()) {
        // Entries marked {"$if": "name"} or {"$unless": "name"} stay only when the value is (not) set.
        OJson kept = OJson::array();
        for (auto& e : j) {
            bool keep = true;
            for (const char* mark : {"$if", "$unless"})
                if (e.is_object() && e.contains(mark)) {
                    const OJson& key = e[mark];
                    if (!key.is_string()) fail("frame: \"" + std::string(mark) + "\" names a value");
                    const OJson& v = look(key.get<std::string>());
                    bool set = v.is_boolean()  ? v.get<bool>()
                               : v.is_number() ? v.get<double>() != 0
                               : v.is_string() ? !v.get<std::string>().empty()
                                               : !v.is_null();
                    keep = keep && (set == (mark[1] == 'i'));
                    e.erase(mark);
                }
            if (keep) kept.push_back(std::move(e));
        }
        j = std::move(kept);
        for (std::size_t i = 0; i < j.size(); ++i) {
            // Objects are named by their path, as the scenes refer to them.
            bool named = j[i].is_object() && j[i].contains("name") && j[i]["name"].is_string();
            std::string step(named ? "/" : "[");
            step += named ? j[i]["name"].get<std::string>() : std::to_string(i);
            if (!named) step += ']';
            path.push_back(std::move(step));
            substitute(j[i], values, path);
            path.pop_back();
        }
    } else if (j.is_object()) {
        for (auto& [k, v] : j.items()) {
            path.push_back(k == "children" || k == "objects" ? "" : "." + k);
            substitute(v, values, path);
            path.pop_back();
        }
    }
}

void inlineJson(const OJson& j, std::string& out) {
    if (j.is_object()) {
        out += '{';
        bool first = true;
        for (auto& [k, v] : j.items()) {
            if (!first) out += ", ";
            first = false;
            out += OJson(k).dump() + ": ";
            inlineJson(v, out);
        }
        out += '}';
    } else if (j.is_array()) {
        out += '[';
        for (std::size_t i = 0; i < j.size(); ++i) {
            if (i) out += ", ";
            inlineJson(j[i], out);
        }
        out += ']';
    } else {
        out += j.dump();
    }
}

void pretty(const OJson& j, std::size_t indent, std::size_t width, std::string& out) {
    std::string one;
    inlineJson(j, one);
    if (!j.is_structured() || j.empty() || indent + one.size() <= width) {
        out += one;
        return;
    }
    std::string pad(indent + 2, ' ');
    bool obj = j.is_object();
    out += obj ? "{\n" : "[\n";
    std::size_t i = 0;
    for (auto it = j.begin(); it != j.end(); ++it, ++i) {
        out += pad;
        std::size_t at = indent + 2;
        if (obj) {
            std::string key = OJson(it.key()).dump() + ": ";
            out += key;
            at += key.size();
        }
        // A value after a key starts further right; its own lines indent from the line's start.
        std::string inl;
        inlineJson(*it, inl);
        if (at + inl.size() <= width)
            out += inl;
        else
            pretty(*it, indent + 2, width, out);
        if (i + 1 < j.size()) out += ',';
        out += '\n';
    }
    out += std::string(indent, ' ') + (obj ? "}" : "]");
}

} // namespace

std::string formatJson(const OJson& j, std::size_t width) {
    std::string out;
    pretty(j, 0, width, out);
    out += '\n';
    return out;
}

bool readSources(const fs::path& contentDir, Sources& out, std::string& error) {
    fs::path dir = contentDir / "levels";
    if (!readJson(dir / "frame.json", out.frame, error)) return false;
    if (!readJson(dir / "worlds.json", out.worlds, error)) return false;
    std::error_code ec;
    for (auto& e : fs::directory_iterator(dir, ec)) {
        std::string stem = e.path().stem().string();
        if (e.path().extension() != ".json" || stem.rfind("Level ", 0) != 0) continue;
        if (!readJson(e.path(), out.levels[stem], error)) return false;
    }
    if (ec) {
        error = dir.string() + ": " + ec.message();
        return false;
    }
    return true;
}

bool mergeFrame(const OJson& frame, const std::map<std::string, OJson>& values, const OJson& course,
                OJson& scene, std::string& error) {
    try {
        if (!frame.is_object() || !frame.contains("objects") || !frame["objects"].is_array())
            fail("frame: expected a scene with an \"objects\" list");
        int spliced = 0;
        for (auto& o : frame["objects"])
            if (o == "${course}") ++spliced;
        if (spliced != 1) fail("frame: the object list must hold \"${course}\" exactly once");
        scene = frame;
        std::vector<std::string> path;
        auto withCourse = values;
        withCourse["course"] = "${course}";
        substitute(scene, withCourse, path);
        // The course is the level's own: spliced in after the frame's names were filled in.
        OJson objects = OJson::array();
        for (auto& o : scene["objects"]) {
            if (o.is_string() && o == "${course}")
                for (auto& c : course)
                    objects.push_back(c);
            else
                objects.push_back(o);
        }
        scene["objects"] = std::move(objects);
    } catch (const Fail& f) {
        error = f.what;
        return false;
    }
    return true;
}

bool buildLevel(const Sources& src, const std::string& name, OJson& scene, std::string& error) {
    auto it = src.levels.find(name);
    if (it == src.levels.end()) {
        error = "no description of \"" + name + "\" in content/levels";
        return false;
    }
    const OJson& d = it->second;
    const std::string file = "levels/" + name + ".json";
    try {
        onlyKeys(d, file,
                 {"world", "next", "time", "goal", "floors", "rings", "crates", "props", "spawners", "new",
                  "boss", "lesson"});
        int world = static_cast<int>(number(d.value("world", OJson()), file + ".world"));
        std::string wkey = std::to_string(world);
        if (!src.worlds.contains(wkey)) fail(file + ".world: no world " + wkey + " in levels/worlds.json");
        const OJson& w = src.worlds[wkey];
        Theme th = readTheme(w, "levels/worlds.json." + wkey);
        std::string next = text(d.value("next", OJson()), file + ".next");
        double time = d.contains("time") ? number(d["time"], file + ".time") : 20;

        std::vector<Floor> floors;
        const OJson& fl = d.value("floors", OJson());
        if (!fl.is_array() || fl.empty()) fail(file + ".floors: expected a list of floors");
        for (std::size_t i = 0; i < fl.size(); ++i)
            floors.push_back(readFloor(fl[i], file + ".floors[" + std::to_string(i) + "]", th.lane));

        // The ball meets the goal a few seconds after the bar has filled and it was shown.
        double goal = d.contains("goal") ? number(d["goal"], file + ".goal") : 7 * time + 26;
        double wall = goal + 15.5, start = floors.front().from;
        double end = 0;
        for (auto& f : floors)
            end = std::max(end, f.to);
        if (end < wall)
            fail(file + ".floors: the course must reach the finish wall at x " + num(wall).dump());

        Course c;
        OJson course = {{"name", "Course"}, {"children", OJson::array()}};
        addFloors(floors, th, course["children"]);
        {
            // Gaps: stretches of the lane with no floor under them.
            std::vector<std::pair<double, double>> spans;
            for (auto& f : floors)
                spans.push_back({f.from, f.to});
            std::sort(spans.begin(), spans.end());
            double reach = spans[0].second;
            for (auto& [a, b] : spans) {
                if (a > reach + 0.01) ++c.gaps;
                reach = std::max(reach, b);
            }
        }
        if (auto* props = opt(d, "props")) {
            if (!props->is_array()) fail(file + ".props: expected a list of x");
            const OJson& p = th.prop;
            double py = p.value("y", 1.2), pz = p.value("z", 3.2);
            int n = 0;
            // Props stand on the far side only, where they never come between the camera and the ball.
            for (auto& x : *props) {
                double px = number(x, file + ".props");
                course["children"].push_back(
                    templated(p["template"].get<std::string>(), "Prop " + std::to_string(++n),
                              vec(px, groundAt(floors, px) + py, pz), p.value("scale", OJson())));
            }
        }
        c.objects.push_back(course);

        OJson rewards = {{"name", "Rewards"}, {"children", OJson::array()}};
        if (auto* rings = opt(d, "rings")) {
            if (!rings->is_array()) fail(file + ".rings: expected a list of [x, height]");
            for (auto& r : *rings) {
                std::string where = file + ".rings[" + std::to_string(c.rings) + "]";
                if (!r.is_array() || r.size() < 2 || r.size() > 3)
                    fail(where + ": expected [x, height] or [x, height, z]");
                double x = number(r[0], where), h = number(r[1], where);
                double z = r.size() == 3 ? number(r[2], where) : 0;
                rewards["children"].push_back(templated("GemRing", "Ring " + std::to_string(++c.rings),
                                                        vec(x, groundAt(floors, x) + h, z)));
            }
        }
        c.objects.push_back(rewards);

        OJson breakables = {{"name", "Breakables"}, {"children", OJson::array()}};
        if (auto* crates = opt(d, "crates")) {
            if (!crates->is_array()) fail(file + ".crates: expected a list of x or [x, stack]");
            for (auto& cr : *crates) {
                std::string where = file + ".crates";
                double x = 0;
                int stack = 1;
                if (cr.is_array()) {
                    if (cr.size() != 2) fail(where + ": expected x or [x, stack]");
                    x = number(cr[0], where);
                    stack = static_cast<int>(number(cr[1], where));
                } else {
                    x = number(cr, where);
                }
                double g = groundAt(floors, x);
                for (int k = 0; k < stack; ++k)
                    breakables["children"].push_back(templated("Crate", "Crate " + std::to_string(++c.crates),
                                                               vec(x, g + 0.45 + 0.9 * k, 0)));
            }
        }
        c.objects.push_back(breakables);

        OJson spawners = {{"name", "Spawners"}, {"children", OJson::array()}};
        if (auto* sp = opt(d, "spawners")) {
            if (!sp->is_array()) fail(file + ".spawners: expected a list");
            for (std::size_t i = 0; i < sp->size(); ++i)
                spawners["children"].push_back(spawnerObject(
                    (*sp)[i], file + ".spawners[" + std::to_string(i) + "]", th, static_cast<int>(i) + 1));
        }
        c.objects.push_back(spawners);

        std::map<std::string, OJson> values;
        // The tap is taught before the gap whose near edge is at this x (0: no lesson).
        values["lesson"] = d.contains("lesson") ? num(number(d["lesson"], file + ".lesson")) : OJson(0);
        for (auto& [k, v] : w.items())
            if (v.is_primitive()) values[k] = v;
        int number = std::stoi(name.substr(6));
        values["level"] = name;
        values["number"] = number;
        values["title"] = "LEVEL " + std::to_string(number);
        values["world"] = world;
        values["next"] = next;
        values["time"] = num(time);
        values["goal"] = num(goal);
        values["wall"] = num(wall);
        double middle = std::round((start + wall) / 2);
        double span = std::ceil(wall - start) + 120;
        values["middle"] = num(middle);
        values["span"] = num(span);
        values["pitEnd"] = num(middle + span / 2 + 0.5);
        const OJson& boss = d.value("boss", OJson(false));
        if (!boss.is_boolean()) fail(file + ".boss: expected true or false");
        values["boss"] = boss;
        values["rings"] = c.rings;
        // The second star asks for three gems in four.
        values["starGems"] = (c.rings * 3 + 3) / 4;
        if (!mergeFrame(src.frame, values, c.objects, scene, error)) {
            error = file + " in " + error;
            return false;
        }
    } catch (const Fail& f) {
        error = f.what;
        return false;
    }
    return true;
}

bool generateAll(const Sources& src, std::map<std::string, std::string>& files, std::string& error) {
    for (auto& [name, d] : src.levels) {
        OJson scene;
        if (!buildLevel(src, name, scene, error)) return false;
        files[name] = formatJson(scene);
    }
    return true;
}

} // namespace levels
