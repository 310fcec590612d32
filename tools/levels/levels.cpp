/*
 * Turns short level descriptions into complete scene files in JSON. readSources loads the scene
 * list, the shared frame, the worlds and the level descriptions into a Sources; buildLevel checks
 * one description, turns it into scene objects and a table of named values, and hands both to
 * mergeFrame, which fills in the frame; generateAll does this for each level and formats the
 * scenes as text. Bad input found deep in the helpers is thrown as a Fail, which buildLevel and
 * mergeFrame turn into a false return and an error string. Typed reads have to come after their
 * checks, since what the JSON library throws is caught only around parsing.
 */
#include "tools/levels/levels.hpp"

#include "platform/core/content.hpp"
#include "platform/core/files.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace levels {

namespace {

// Carries a finished message from a nested reader up to buildLevel or mergeFrame. It does not
// derive from std::exception, so a handler for that type, like the one in readJson, does not catch
// it.
struct Fail {
    std::string what;
};

// Being noreturn lets callers treat what follows as checked: spawnerObject, for one, goes on to
// use a position that only its valid branches set.
[[noreturn]] void fail(const std::string& what) {
    throw Fail{what};
}

// Coordinates rounded so that sums like 0.1 + 0.2 do not leak digits into the scenes.
OJson num(double v) {
    // Four decimals are kept: 0.1 + 0.2 comes to about 3000.0000000000005 here, rounds to 3000 and
    // is stored as 0.3.
    double r = std::round(v * 10000.0) / 10000.0;
    // Whole results are stored as integers, so 2.0 prints as 2 and a negative zero as 0. The 1e12
    // limit keeps the cast within long long; larger values stay doubles.
    if (r == std::floor(r) && std::abs(r) < 1e12) return static_cast<long long>(r);
    return r;
}

OJson vec(double x, double y, double z) {
    return OJson::array({num(x), num(y), num(z)});
}

// Where the text first nests deeper than `limit` arrays and objects, outside
// strings; npos when it never does.
std::size_t tooDeep(const std::string& text, int limit) {
    // A plain scan with a counter, no recursion, so deep text costs no stack here. Unbalanced
    // brackets are not judged; the parser reports them afterwards.
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // The character after a backslash is skipped, so an escaped quote does not end the
            // string and brackets behind it still count as text.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // The limit itself is allowed: with a limit of 2, [[1]] passes, while [[[1]]] stops at
            // index 2, the third bracket.
            if (++depth > limit) return i;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return std::string::npos;
}

std::string lineAndColumn(const std::string& text, std::size_t at) {
    const std::size_t line = 1 + static_cast<std::size_t>(std::count(text.begin(), text.begin() + at, '\n'));
    const std::size_t lineStart = text.rfind('\n', at == 0 ? 0 : at - 1);
    const std::size_t column = lineStart == std::string::npos || at == 0 ? at + 1 : at - lineStart;
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// Reads, checks the depth, then parses, in that order. `out` is assigned only once the whole text
// has parsed; on failure `error` says why, with the place when the nesting is too deep.
bool readJson(const fs::path& file, OJson& out, std::string& error) {
    std::string why;
    auto text = eb::readFile(file, eb::fileLimit::kContent, &why);
    if (!text) {
        error = why;
        return false;
    }
    // As deep as the game itself reads content, and no deeper: past that the
    // parsed tree would take the stack on its way out.
    constexpr int kLimit = eb::ContentLoader::kMaxDepth;
    if (auto at = tooDeep(*text, kLimit); at != std::string::npos) {
        error = file.string() + ": " + lineAndColumn(*text, at) + ": nests more than " +
                std::to_string(kLimit) + " deep";
        return false;
    }
    try {
        out = OJson::parse(*text);
    } catch (const std::exception& e) {
        error = file.string() + ": malformed JSON (" + e.what() + ")";
        return false;
    }
    return true;
}

// ---- Reading a description strictly ----

// What a course may hold: far beyond any real level, and small enough that
// nothing built from it runs away (memory, digits in the scene, the stack).
namespace bound {
constexpr double kCoordinate = 10000; // along, across and up the course, in units
constexpr double kSeconds = 600;      // level times, waits, periods
constexpr double kWidth = 100;        // a floor or a lane
constexpr double kSink = 100;         // units per second
constexpr int kStack = 10;            // crates on one another
constexpr int kWorlds = 99;
constexpr std::size_t kEntries = 2000; // floors, rings, crates, props or spawners of one level
} // namespace bound

// For messages: up to ten significant digits without padding, so 0.5 reads as 0.5 and 10000 as
// 10000.
std::string shown(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", v);
    return text;
}

double number(const OJson& j, const std::string& where, double least, double most) {
    if (!j.is_number()) fail(where + ": expected a number");
    const double v = j.get<double>();
    // Both limits are allowed values. Written as a negated "inside" test so that a NaN, which
    // fails every comparison, is rejected as well.
    if (!(v >= least && v <= most))
        fail(where + ": " + shown(v) + " is outside " + shown(least) + " to " + shown(most));
    return v;
}

double coordinate(const OJson& j, const std::string& where) {
    return number(j, where, -bound::kCoordinate, bound::kCoordinate);
}

int whole(const OJson& j, const std::string& where, int least, int most) {
    const double v = number(j, where, least, most);
    if (v != std::floor(v)) fail(where + ": expected a whole number");
    // The cast cannot overflow: number() has already held the value between two int limits.
    return static_cast<int>(v);
}

// A list of at most bound::kEntries entries.
void checkList(const OJson& j, const std::string& where, const char* expected) {
    // `expected` completes the message. An absent list that the caller read as null is refused
    // here too.
    if (!j.is_array()) fail(where + ": expected " + expected);
    if (j.size() > bound::kEntries)
        fail(where + ": " + std::to_string(j.size()) + " entries, more than " +
             std::to_string(bound::kEntries));
}

std::string text(const OJson& j, const std::string& where) {
    if (!j.is_string()) fail(where + ": expected a string");
    return j.get<std::string>();
}

// An unknown key is an error, because a misspelt optional one such as "perod" would otherwise
// leave its default in place unnoticed. It also proves that j is an object, which the value() and
// contains() calls after it depend on.
void onlyKeys(const OJson& j, const std::string& where, std::initializer_list<const char*> keys) {
    if (!j.is_object()) fail(where + ": expected an object");
    for (auto& item : j.items()) {
        const std::string& k = item.key();
        if (std::none_of(keys.begin(), keys.end(), [&](const char* n) { return k == n; }))
            fail(where + ": unknown key \"" + k + "\"");
    }
}

// Points into j, so the result lasts only as long as j is left unchanged. A key that is present
// but null still gives a pointer; its reader then refuses the null instead of falling back to the
// default.
const OJson* opt(const OJson& j, const char* key) {
    auto it = j.find(key);
    return it == j.end() ? nullptr : &*it;
}

// One stretch of floor along x, with `top` the height of its surface. After readFloor, `to` lies
// after `from`, and width and period are above 0.
struct Floor {
    double from = 0, to = 0, top = 0, width = 4;
    OJson move;        // [dx, dy, dz] of a moving floor, or null
    double period = 4; // seconds of one swing there and back
    double phase = 0;  // share of a period already done at the start
    double sink = 0;   // units per second a sinking floor drops once the ball lands
};

// Takes the short list or the object form. [0, 12, 1.5] gives a still floor from 0 to 12 with its
// surface at 1.5 and the world's lane as its width; the object form can override the width and add
// motion.
Floor readFloor(const OJson& j, const std::string& where, double lane) {
    Floor f;
    f.width = lane;
    if (j.is_array()) {
        if (j.size() < 2 || j.size() > 3) fail(where + ": a floor is [from, to] or [from, to, top]");
        f.from = coordinate(j[0], where);
        f.to = coordinate(j[1], where);
        if (j.size() == 3) f.top = coordinate(j[2], where);
    } else {
        onlyKeys(j, where, {"from", "to", "top", "width", "move", "period", "phase", "sink"});
        if (!j.contains("from") || !j.contains("to")) fail(where + ": a floor needs \"from\" and \"to\"");
        f.from = coordinate(j["from"], where + ".from");
        f.to = coordinate(j["to"], where + ".to");
        if (auto* v = opt(j, "top")) f.top = coordinate(*v, where + ".top");
        if (auto* v = opt(j, "width")) f.width = number(*v, where + ".width", 0, bound::kWidth);
        if (auto* v = opt(j, "move")) {
            if (!v->is_array() || v->size() != 3) fail(where + ".move: expected [dx, dy, dz]");
            for (auto& c : *v)
                coordinate(c, where + ".move");
            // Kept whole once its three numbers are checked. Not being null is what tells
            // addFloors that this floor moves.
            f.move = *v;
        }
        if (auto* v = opt(j, "period")) f.period = number(*v, where + ".period", 0, bound::kSeconds);
        if (auto* v = opt(j, "phase")) f.phase = number(*v, where + ".phase", 0, 1);
        if (auto* v = opt(j, "sink")) f.sink = number(*v, where + ".sink", 0, bound::kSink);
        // number() accepts its lower limit, so zero has to be turned away separately; the width
        // below and the lane in readTheme are handled the same way.
        if (f.period <= 0) fail(where + ".period: must be above 0");
    }
    if (f.to <= f.from) fail(where + ": \"to\" must lie after \"from\"");
    if (f.width <= 0) fail(where + ".width: must be above 0");
    return f;
}

// The top the ball meets at x: the highest floor there, else the last floor before x.
double groundAt(const std::vector<Floor>& floors, double x) {
    // With floors 0 to 10 at top 0 and 12 to 20 at top 2, x 15 gives 2 and x 11, over the gap,
    // gives 0 from the floor that ended last before it. Ahead of the first floor the answer is 0.
    double best = -1e9, before = 0, beforeEnd = -1e9;
    for (auto& f : floors) {
        if (x >= f.from && x <= f.to) best = std::max(best, f.top);
        if (f.to < x && f.to > beforeEnd) {
            beforeEnd = f.to;
            before = f.top;
        }
    }
    // Tops are held within 10000 either way, so a best still below -1e8 means that no floor covers
    // x.
    return best > -1e8 ? best : before;
}

// A null scale leaves the key out of the object, which is how a world's prop without a scale
// passes through.
OJson templated(const std::string& tmpl, const std::string& name, OJson position, OJson scale = nullptr) {
    OJson o = {{"template", tmpl}, {"name", name}, {"position", std::move(position)}};
    if (!scale.is_null()) o["scale"] = std::move(scale);
    return o;
}

// The looks and measures one world lends to its levels. `enemies` maps the kinds a level names to
// the templates that spawnerObject writes.
struct Theme {
    std::string floor, trim;
    std::string crate = "Crate";
    // Hung under both edges of every floor, `every` apart: the world's silhouette.
    std::string skirt;
    double skirtEvery = 4;
    OJson prop; // {"template", "y", "z", "scale"}
    std::map<std::string, std::string> enemies;
    double lane = 4;
};

// A required key is read with a null fallback, so leaving it out fails in text() with the key's
// full path. Optional keys go through opt() and keep the defaults of Theme.
Theme readTheme(const OJson& w, const std::string& where) {
    Theme t;
    t.floor = text(w.value("floor", OJson()), where + ".floor");
    t.trim = text(w.value("trim", OJson()), where + ".trim");
    if (auto* v = opt(w, "crate")) t.crate = text(*v, where + ".crate");
    if (auto* s = opt(w, "skirt")) {
        if (!s->is_object()) fail(where + ".skirt: expected {\"template\": ..., \"every\": ...}");
        t.skirt = text(s->value("template", OJson()), where + ".skirt.template");
        if (auto* v = opt(*s, "every")) t.skirtEvery = number(*v, where + ".skirt.every", 1, bound::kWidth);
    }
    t.prop = w.value("prop", OJson());
    if (!t.prop.is_object() || !t.prop.contains("template"))
        fail(where + ".prop: expected {\"template\": ...}");
    // Called for its check alone. buildLevel later reads the prop's template, y and z with bare
    // get calls, which would throw past its Fail handler on a wrong type.
    text(t.prop["template"], where + ".prop.template");
    for (const char* k : {"y", "z"})
        if (auto* v = opt(t.prop, k)) coordinate(*v, where + ".prop." + k);
    auto en = w.value("enemies", OJson());
    if (!en.is_object() || en.empty()) fail(where + ".enemies: expected kinds and their templates");
    for (auto& [k, v] : en.items())
        t.enemies[k] = text(v, where + ".enemies." + k);
    if (auto* v = opt(w, "lane")) t.lane = number(*v, where + ".lane", 0, bound::kWidth);
    if (t.lane <= 0) fail(where + ".lane: must be above 0");
    return t;
}

// Collects what one description produces. `objects` receives the groups in the order buildLevel
// adds them, and the ring and crate counters number the object names.
struct Course {
    OJson objects = OJson::array();
    int rings = 0, crates = 0, gaps = 0;
};

// The skirt pieces along a floor's two edges, placed from the slab's bottom
// (local y 0) at x from `from` to `from + len`; the far side's turned round.
void addSkirt(const Theme& th, double from, double len, double bottom, double edge, OJson& children) {
    if (th.skirt.empty()) return;
    // Rounds the number of pieces down and stretches the spacing to fill the floor: length 10 at
    // every 4 gives 2 pieces with a step of 5, centred 2.5 and 7.5 from the start. A floor shorter
    // than the spacing still gets one piece per edge, and count never reaches zero as a divisor.
    int count = std::max(1, static_cast<int>(len / th.skirtEvery));
    double step = len / count;
    for (int i = 0; i < count; ++i) {
        double x = from + step * (i + 0.5);
        for (int side : {1, -1}) {
            // Numbered by the list's current size. Each piece makes the list longer, so no two
            // skirts in one list share a number.
            OJson o = templated(th.skirt, "Skirt " + std::to_string(children.size() + 1),
                                vec(x, bottom, side * edge));
            if (side < 0) o["rotation"] = vec(0, 180, 0);
            children.push_back(std::move(o));
        }
    }
}

// A still floor becomes separate objects in world coordinates. One that moves or sinks becomes a
// single holder whose children are placed relative to it.
void addFloors(const std::vector<Floor>& floors, const Theme& th, OJson& children) {
    int n = 0;
    for (auto& f : floors) {
        ++n;
        std::string id = std::to_string(n);
        // The trims are centred 0.05 outside the slab: a width of 4 puts them at z 2.05 and -2.05.
        // At 0.12 wide they reach from 1.99 to 2.11, overlapping the slab's side slightly instead
        // of leaving a seam.
        double len = f.to - f.from, cx = (f.from + f.to) / 2, edge = f.width / 2 + 0.05;
        bool moves = !f.move.is_null() || f.sink > 0;
        if (!moves) {
            // The slab is one unit high and placed by its centre, so the centre goes half a unit
            // below the surface the ball rolls on. Its bottom, where the skirt starts, is at top -
            // 1.
            children.push_back(
                templated(th.floor, "Floor " + id, vec(cx, f.top - 0.5, 0), vec(len, 1, f.width)));
            children.push_back(
                templated(th.trim, "Trim " + id + "L", vec(cx, f.top + 0.02, edge), vec(len, 0.08, 0.12)));
            children.push_back(
                templated(th.trim, "Trim " + id + "R", vec(cx, f.top + 0.02, -edge), vec(len, 0.08, 0.12)));
            addSkirt(th, f.from, len, f.top - 1, edge, children);
            continue;
        }
        // A floor that moves carries its slab and trims, so they move as one.
        OJson holder = {{"name", "Floor " + id}, {"position", vec(cx, f.top, 0)}};
        // The two motions are independent; a floor with both "move" and "sink" gets both
        // components.
        OJson comps = OJson::array();
        if (!f.move.is_null())
            comps.push_back({{"type", "MovingPlatform"},
                             {"offset", f.move},
                             {"period", num(f.period)},
                             {"phase", num(f.phase)}});
        if (f.sink > 0) comps.push_back({{"type", "SinkingPlatform"}, {"sinkSpeed", num(f.sink)}});
        holder["components"] = comps;
        // The holder sits at the middle of the floor's surface, so these are the still floor's
        // offsets without cx and top: slab centre at -0.5, trims at 0.02, and the skirt below
        // running from -len / 2 at height -1.
        holder["children"] =
            OJson::array({templated(th.floor, "Slab", vec(0, -0.5, 0), vec(len, 1, f.width)),
                          templated(th.trim, "Trim L", vec(0, 0.02, edge), vec(len, 0.08, 0.12)),
                          templated(th.trim, "Trim R", vec(0, 0.02, -edge), vec(len, 0.08, 0.12))});
        addSkirt(th, -len / 2, len, -1, edge, holder["children"]);
        children.push_back(holder);
    }
}

// A boss level names its boss: "boss": "Golem" puts the templates BossGolem and
// BossGolemBanner into the frame's ${bossModel} and ${bossBanner}; true keeps the plain time-bar boss.
void bossValues(const OJson& boss, const std::string& where, std::map<std::string, OJson>& values) {
    std::string kind;
    if (boss.is_string()) {
        kind = boss.get<std::string>();
        if (kind.empty() || kind.size() > 40 ||
            kind.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") !=
                std::string::npos)
            fail(where + ": a boss is named by letters only, e.g. \"Golem\"");
    } else if (!boss.is_boolean()) {
        fail(where + ": expected true, false or a boss name");
    }
    // The string test has to come first: get<bool>() on a string would throw.
    values["boss"] = boss.is_string() || boss.get<bool>();
    // Filled in for false as well, so that a placeholder in the frame finds a value even in a
    // level without a boss.
    values["bossModel"] = kind.empty() ? "BossTimeBarBoss" : "Boss" + kind;
    values["bossBanner"] = kind.empty() ? "BossTimeBarBanner" : "Boss" + kind + "Banner";
}

// Builds one spawner object from its description. `index` counts from 1 and serves only for the
// default name; the world's theme turns enemy kinds into templates.
OJson spawnerObject(const OJson& s, const std::string& where, const Theme& th, int index) {
    onlyKeys(s, where, {"name", "from", "x", "start", "wait", "enemies", "height"});
    std::string from = text(s.value("from", OJson()), where + ".from");
    double a = 0, b = 0;
    // value() returns a copy, which the const reference keeps alive to the end of the function.
    // The same goes for `w` and `en` below.
    const OJson& x = s.value("x", OJson());
    if (x.is_array() && x.size() == 2) {
        a = coordinate(x[0], where + ".x");
        b = coordinate(x[1], where + ".x");
    } else {
        a = b = coordinate(x, where + ".x");
    }
    if (b < a) fail(where + ".x: the range must run forward");
    // A range becomes its centre and half its length: [10, 20] is placed at x 15 with a
    // spawnValues x of 5. A single x gives a half of 0.
    double mid = (a + b) / 2, half = (b - a) / 2;
    OJson pos, rot;
    // Each origin sets place and rotation together. Left and right stand 9 units to either side of
    // the lane's centre line, "ahead" stands on it, and "above" hangs over it at its height, 10
    // unless given.
    if (from == "left") {
        pos = vec(mid, 0, 9), rot = vec(0, 90, 0);
    } else if (from == "right") {
        pos = vec(mid, 0, -9), rot = vec(0, -90, 0);
    } else if (from == "ahead") {
        pos = vec(mid, 0, 0), rot = vec(0, 180, 0);
    } else if (from == "above") {
        double h = s.contains("height") ? coordinate(s["height"], where + ".height") : 10;
        pos = vec(mid, h, 0), rot = vec(0, 0, -90);
    } else {
        fail(where + ".from: expected \"left\", \"right\", \"ahead\" or \"above\", got \"" + from + "\"");
    }
    const OJson& w = s.value("wait", OJson());
    if (!w.is_array() || w.size() != 2) fail(where + ".wait: expected [least, most] seconds");
    double least = number(w[0], where + ".wait", 0, bound::kSeconds);
    double most = number(w[1], where + ".wait", 0, bound::kSeconds);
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
    // Unlike the wait, the start may be 0, which is also its default, and it has to be a whole
    // number of seconds.
    const int start =
        s.contains("start") ? whole(s["start"], where + ".start", 0, static_cast<int>(bound::kSeconds)) : 0;
    std::string name =
        s.contains("name") ? text(s["name"], where + ".name") : "Spawner " + std::to_string(index);
    return {{"name", name},
            {"position", pos},
            {"rotation", rot},
            {"components", OJson::array({{{"type", "Spawner"},
                                          {"enemies", enemies},
                                          {"spawnValues", vec(half, 0, 0)},
                                          {"startWait", start},
                                          {"spawnLeastWait", num(least)},
                                          {"spawnMostWait", num(most)}}})}};
}

// Fills in ${name} placeholders throughout j, in place. `path` holds the steps from the root to j,
// is pushed and popped around each recursive call, and is used only to say where an unknown name
// stands, as in frame/Canvas.components[0].text.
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
        // Has to be a copy: the match results point into this string, and j itself is overwritten
        // below.
        const std::string s = j.get<std::string>();
        std::smatch m;
        // A string that is nothing but one placeholder takes the value with its type, so "${time}"
        // becomes the number 20 and not the text "20". The inserted value is not searched again,
        // and mergeFrame relies on that to carry ${course} through.
        if (std::regex_match(s, m, one)) {
            j = look(m[1].str());
            return;
        }
        if (s.find("${") == std::string::npos) return;
        // Placeholders amid other text are joined in as text: strings without their quotes, other
        // values as dumped JSON. With number 3, "Level ${number}!" becomes "Level 3!".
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
        // Entries are filtered before the recursion, so placeholders inside a dropped entry are
        // not looked up and need no value.
        for (auto& e : j) {
            bool keep = true;
            for (const char* mark : {"$if", "$unless"})
                if (e.is_object() && e.contains(mark)) {
                    const OJson& key = e[mark];
                    if (!key.is_string()) fail("frame: \"" + std::string(mark) + "\" names a value");
                    const OJson& v = look(key.get<std::string>());
                    // False, 0, an empty string and null count as not set. A lesson of 0 therefore
                    // drops the entries marked {"$if": "lesson"}.
                    bool set = v.is_boolean()  ? v.get<bool>()
                               : v.is_number() ? v.get<double>() != 0
                               : v.is_string() ? !v.get<std::string>().empty()
                                               : !v.is_null();
                    // The second letter tells the marks apart: 'i' keeps the entry when the value
                    // is set, 'u' when it is not. An entry with both marks has to satisfy both.
                    keep = keep && (set == (mark[1] == 'i'));
                    // The mark must not reach the scene. It is erased last because `key` refers to
                    // the string inside it.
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
            // The two list keys add nothing to the path, so nested objects read as /Parent/Child;
            // other keys are added with a dot.
            path.push_back(k == "children" || k == "objects" ? "" : "." + k);
            substitute(v, values, path);
            path.pop_back();
        }
    }
}

// Appends j on one line with a space after commas and colons, which a bare dump() leaves out.
// pretty() uses it both to write and to measure.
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

// Writes j on one line if that fits in `width` from `indent`, else one entry per line, two spaces
// further in. Scalars and empty lists or objects cannot be broken up and are written whole however
// long they are.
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
        // The column where the value starts. With indent 2 and the key "name", it is 4 plus the 8
        // characters of the quoted key, colon and space, so 12.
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

// Fills `out` from the content folder and stops at the first file that cannot be read. Names are
// added to what `out` already holds, and after a failure it may be partly filled, so use it only
// on true.
bool readSources(const fs::path& contentDir, Sources& out, std::string& error) {
    OJson list;
    if (!readJson(contentDir / "scenes.json", list, error)) return false;
    if (!list.is_object() || !list.contains("scenes") || !list["scenes"].is_array()) {
        error = (contentDir / "scenes.json").string() + ": expected {\"scenes\": [names...]}";
        return false;
    }
    for (auto& name : list["scenes"])
        if (name.is_string()) out.scenes.insert(name.get<std::string>());
    fs::path dir = contentDir / "levels";
    if (!readJson(dir / "frame.json", out.frame, error)) return false;
    if (!readJson(dir / "worlds.json", out.worlds, error)) return false;
    std::error_code ec;
    // If the folder cannot be opened, the iterator starts at its end: the loop does nothing, and
    // the check after it reports `ec`.
    for (auto& e : fs::directory_iterator(dir, ec)) {
        std::string stem = e.path().stem().string();
        // rfind with position 0 tests for a prefix. It leaves out frame.json and worlds.json, and
        // buildLevel counts on it when it cuts the number out of the name.
        if (e.path().extension() != ".json" || stem.rfind("Level ", 0) != 0) continue;
        if (!readJson(e.path(), out.levels[stem], error)) return false;
    }
    if (ec) {
        error = dir.string() + ": " + ec.message();
        return false;
    }
    return true;
}

// Copies the frame, fills in its values and puts the course objects where the "${course}" entry
// stands. A failure can leave `scene` half filled, so only use it when the result is true.
bool mergeFrame(const OJson& frame, const std::map<std::string, OJson>& values, const OJson& course,
                OJson& scene, std::string& error) {
    try {
        if (!frame.is_object() || !frame.contains("objects") || !frame["objects"].is_array())
            fail("frame: expected a scene with an \"objects\" list");
        // Counted before any work: with no marker the course would be lost without a word, and
        // with two it would appear twice.
        int spliced = 0;
        for (auto& o : frame["objects"])
            if (o == "${course}") ++spliced;
        if (spliced != 1) fail("frame: the object list must hold \"${course}\" exactly once");
        scene = frame;
        std::vector<std::string> path;
        auto withCourse = values;
        // The marker is mapped to itself, so substitute() neither reports it as unknown nor
        // changes it, and the loop below can still find it.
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

// Checks the description, builds the groups of objects, works out the values for the frame and
// merges them. The theme is read before the floors, whose default width is its lane, and the
// floors before props, rings and crates, whose heights come from groundAt.
bool buildLevel(const Sources& src, const std::string& name, OJson& scene, std::string& error) {
    auto it = src.levels.find(name);
    if (it == src.levels.end()) {
        error = "no description of \"" + name + "\" in content/levels";
        return false;
    }
    const OJson& d = it->second;
    const std::string file = "levels/" + name + ".json";
    try {
        // Has to come before the reads below: value() throws the library's own exception on
        // anything but an object, and the handler at the end catches only Fail.
        onlyKeys(d, file,
                 {"world", "next", "time", "goal", "floors", "rings", "crates", "props", "spawners", "new",
                  "boss", "lesson"});
        // Only "Level N" files are read; N names the level in its texts.
        int levelNumber = 0;
        // Drops the six characters of "Level ", which readSources made sure of. The order of the
        // tests matters: stoi runs only on one to three digits, so it can neither throw nor
        // overflow.
        const std::string digits = name.substr(6);
        if (digits.empty() || digits.size() > 3 ||
            digits.find_first_not_of("0123456789") != std::string::npos ||
            (levelNumber = std::stoi(digits)) < 1)
            fail(file + ": a level is named \"Level N\", N a whole number from 1 to 999");
        int world = whole(d.value("world", OJson()), file + ".world", 1, bound::kWorlds);
        std::string wkey = std::to_string(world);
        if (!src.worlds.contains(wkey)) fail(file + ".world: no world " + wkey + " in levels/worlds.json");
        const OJson& w = src.worlds[wkey];
        Theme th = readTheme(w, "levels/worlds.json." + wkey);
        std::string next = text(d.value("next", OJson()), file + ".next");
        // A scene outside the list fails in the game's loader only when the level is won.
        if (!src.scenes.count(next))
            fail(file + ".next: \"" + next + "\" is not in the scene list (scenes.json)");
        double time = d.contains("time") ? number(d["time"], file + ".time", 1, bound::kSeconds) : 20;

        std::vector<Floor> floors;
        const OJson fl = d.value("floors", OJson());
        checkList(fl, file + ".floors", "a list of floors");
        // An empty list has to stop here, since front() and spans[0] are read below without a
        // further check.
        if (fl.empty()) fail(file + ".floors: expected a list of floors");
        for (std::size_t i = 0; i < fl.size(); ++i)
            floors.push_back(readFloor(fl[i], file + ".floors[" + std::to_string(i) + "]", th.lane));

        // The ball meets the goal a few seconds after the bar has filled and it was shown.
        double goal = d.contains("goal") ? coordinate(d["goal"], file + ".goal") : 7 * time + 26;
        // With the default time of 20 the goal falls at 7 * 20 + 26 = 166 and the wall at 181.5.
        // `start` is taken from the floor listed first, not from the one furthest back.
        double wall = goal + 15.5, start = floors.front().from;
        // The furthest end over all floors, as the one listed last need not reach furthest.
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
            checkList(*props, file + ".props", "a list of x");
            const OJson& p = th.prop;
            double py = p.contains("y") ? p["y"].get<double>() : 1.2;
            double pz = p.contains("z") ? p["z"].get<double>() : 3.2;
            int n = 0;
            // Props stand on the far side only, where they never come between the camera and the ball.
            for (auto& x : *props) {
                double px = coordinate(x, file + ".props");
                course["children"].push_back(
                    templated(p["template"].get<std::string>(), "Prop " + std::to_string(++n),
                              vec(px, groundAt(floors, px) + py, pz), p.value("scale", OJson())));
            }
        }
        c.objects.push_back(course);

        // The group is added even when it is empty, so that each scene has the same four groups;
        // the breakables and spawners below follow the same rule.
        OJson rewards = {{"name", "Rewards"}, {"children", OJson::array()}};
        if (auto* rings = opt(d, "rings")) {
            checkList(*rings, file + ".rings", "a list of [x, height]");
            for (auto& r : *rings) {
                // Built before the counter moves on, so errors count rings from 0, like the list,
                // while the object names count from 1.
                std::string where = file + ".rings[" + std::to_string(c.rings) + "]";
                if (!r.is_array() || r.size() < 2 || r.size() > 3)
                    fail(where + ": expected [x, height] or [x, height, z]");
                // The height is measured from the floor under the ring: a height of 1.5 over a
                // floor with top 2 puts it at y 3.5.
                double x = coordinate(r[0], where), h = coordinate(r[1], where);
                double z = r.size() == 3 ? coordinate(r[2], where) : 0;
                rewards["children"].push_back(templated("GemRing", "Ring " + std::to_string(++c.rings),
                                                        vec(x, groundAt(floors, x) + h, z)));
            }
        }
        c.objects.push_back(rewards);

        OJson breakables = {{"name", "Breakables"}, {"children", OJson::array()}};
        if (auto* crates = opt(d, "crates")) {
            checkList(*crates, file + ".crates", "a list of x or [x, stack]");
            for (std::size_t i = 0; i < crates->size(); ++i) {
                const OJson& cr = (*crates)[i];
                std::string where = file + ".crates[" + std::to_string(i) + "]";
                double x = 0;
                int stack = 1;
                if (cr.is_array()) {
                    if (cr.size() != 2) fail(where + ": expected x or [x, stack]");
                    x = coordinate(cr[0], where);
                    stack = whole(cr[1], where, 1, bound::kStack);
                } else {
                    x = coordinate(cr, where);
                }
                // One ground height serves the whole stack. Crates stand 0.9 apart with the lowest
                // centre at 0.45, so three on a floor at 0 have their centres at 0.45, 1.35 and
                // 2.25.
                double g = groundAt(floors, x);
                for (int k = 0; k < stack; ++k)
                    breakables["children"].push_back(templated(
                        th.crate, "Crate " + std::to_string(++c.crates), vec(x, g + 0.45 + 0.9 * k, 0)));
            }
        }
        c.objects.push_back(breakables);

        OJson spawners = {{"name", "Spawners"}, {"children", OJson::array()}};
        if (auto* sp = opt(d, "spawners")) {
            checkList(*sp, file + ".spawners", "a list");
            for (std::size_t i = 0; i < sp->size(); ++i)
                spawners["children"].push_back(spawnerObject(
                    (*sp)[i], file + ".spawners[" + std::to_string(i) + "]", th, static_cast<int>(i) + 1));
        }
        c.objects.push_back(spawners);

        std::map<std::string, OJson> values;
        // The tap is taught before the gap whose near edge is at this x (0: no lesson).
        values["lesson"] = d.contains("lesson") ? num(coordinate(d["lesson"], file + ".lesson")) : OJson(0);
        for (auto& [k, v] : w.items())
            if (v.is_primitive()) values[k] = v;
        // Set after the world's own plain values, so a world key of the same name as one of these
        // cannot replace it.
        values["level"] = name;
        values["number"] = levelNumber;
        values["title"] = "LEVEL " + std::to_string(levelNumber);
        values["world"] = world;
        values["next"] = next;
        values["time"] = num(time);
        values["goal"] = num(goal);
        values["wall"] = num(wall);
        // The span runs about 60 units past both ends. With start -10 and wall 181.5, the middle
        // is 86 and the span 192 + 120 = 312, covering -70 to 242; pitEnd lies half a unit beyond,
        // at 242.5.
        double middle = std::round((start + wall) / 2);
        double span = std::ceil(wall - start) + 120;
        values["middle"] = num(middle);
        values["span"] = num(span);
        values["pitEnd"] = num(middle + span / 2 + 0.5);
        bossValues(d.value("boss", OJson(false)), file + ".boss", values);
        values["rings"] = c.rings;
        // The second star asks for three gems in four.
        values["starGems"] = (c.rings * 3 + 3) / 4;
        if (!mergeFrame(src.frame, values, c.objects, scene, error)) {
            // Names the level in front of the frame's message, giving for example "levels/Level
            // 3.json in frame/Canvas.text: unknown value ...".
            error = file + " in " + error;
            return false;
        }
    } catch (const Fail& f) {
        error = f.what;
        return false;
    }
    return true;
}

// Puts the text of each scene into `files` under its level name. It stops at the first level that
// fails, leaving the ones already made in `files`.
bool generateAll(const Sources& src, std::map<std::string, std::string>& files, std::string& error) {
    for (auto& [name, d] : src.levels) {
        OJson scene;
        if (!buildLevel(src, name, scene, error)) return false;
        // Named in the file, so a hand edit of a made scene is seen as one.
        OJson marked = {{"generatedBy", "tools/levels"}};
        for (auto& [key, value] : scene.items())
            marked[key] = std::move(value);
        files[name] = formatJson(marked);
    }
    return true;
}

} // namespace levels
