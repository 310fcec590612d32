// A player must tell what is coming from what is under it: every world's
// enemies, gems and crates stand out from its lane and its hazard plane, and
// the lane from the hazard, by at least 3:1 in contrast ratio (relative
// luminance), measured from the content's own colours.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const fs::path kContent = fs::path(EB_SOURCE_DIR) / "content";

json readJson(const fs::path& p) {
    std::ifstream in(p);
    if (!in) throw std::runtime_error("cannot read " + p.string());
    return json::parse(in);
}

double luminance(const std::string& hex) {
    if (hex.size() < 7 || hex[0] != '#') throw std::runtime_error("not a colour: " + hex);
    double rgb[3];
    for (int i = 0; i < 3; ++i) {
        double c = std::stoi(hex.substr(1 + 2 * i, 2), nullptr, 16) / 255.0;
        rgb[i] = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    }
    return 0.2126 * rgb[0] + 0.7152 * rgb[1] + 0.0722 * rgb[2];
}

double contrast(const std::string& a, const std::string& b) {
    double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

const json* part(const json& o, const std::string& name) {
    if (o.value("name", "") == name) return &o;
    if (auto it = o.find("children"); it != o.end())
        for (auto& c : *it)
            if (auto* r = part(c, name)) return r;
    return nullptr;
}

// The colour of a template's mesh, on the object named `name` inside it.
std::string meshColour(const std::string& tmpl, const std::string& name) {
    json t = readJson(kContent / "templates" / (tmpl + ".json"));
    const json* o = part(t, name);
    if (!o) throw std::runtime_error(tmpl + " has no part \"" + name + "\"");
    if (auto it = o->find("components"); it != o->end())
        for (auto& c : *it)
            if (c.value("type", "") == "Mesh") return c.value("color", "#ffffff");
    throw std::runtime_error(tmpl + "/" + name + " has no mesh");
}

} // namespace

TEST(Contrast, FollowsRelativeLuminance) {
    EXPECT_NEAR(contrast("#000000", "#ffffff"), 21.0, 1e-9);
    EXPECT_NEAR(contrast("#ffffff", "#000000"), 21.0, 1e-9);
    EXPECT_NEAR(contrast("#777777", "#ffffff"), 4.48, 0.01); // the gamma curve, not a straight ratio
    EXPECT_NEAR(contrast("#ff0000", "#ff0000"), 1.0, 1e-9);
}

TEST(Contrast, EveryWorldsEnemiesPickupsAndLaneStandOut) {
    const json worlds = readJson(kContent / "levels" / "worlds.json");
    ASSERT_FALSE(worlds.empty());
    std::ostringstream faults;
    for (auto& [key, w] : worlds.items()) {
        const std::string floorT = w.at("floor"), lane = meshColour(floorT, floorT), hazard = w.at("lava");
        auto need = [&](const std::string& what, const std::string& colour, const std::string& behind,
                        const std::string& behindName) {
            double r = contrast(colour, behind);
            if (r < 3.0)
                faults << "world " << key << ": " << what << " " << colour << " on " << behindName << " "
                       << behind << " is " << std::round(r * 100) / 100 << ":1\n";
        };
        need("lane", lane, hazard, "hazard");
        std::vector<std::pair<std::string, std::string>> standing; // what, colour
        for (auto& [kind, tmpl] : w.at("enemies").items())
            standing.push_back({kind + " (" + tmpl.get<std::string>() + ")", meshColour(tmpl, "Body")});
        standing.push_back({"gem ring", meshColour("GemRing", "Ring")});
        for (auto& [what, colour] : standing) {
            need(what, colour, lane, "lane");
            need(what, colour, hazard, "hazard");
        }
        // Crates stand on the lane only.
        const std::string crate = w.value("crate", "Crate");
        need("crate (" + crate + ")", meshColour(crate, "Box"), lane, "lane");
    }
    EXPECT_EQ(faults.str(), "");
}
