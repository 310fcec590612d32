// A scene read from its file must build exactly what the same text given as
// a Json builds, and fail the same way.
#include "tests/support/harness.hpp"
#include "tests/support/param_name.hpp"

#include <gtest/gtest.h>
#include <sstream>

namespace {

using eb::Json;
using ebtest::Harness;

// Has a field for each kind of value whose reading from a file could differ from its reading from
// a Json.
struct Kinds : eb::Behaviour {
    int i = 0;
    float f = 0;
    bool b = false;
    std::string s;
    eb::Vec3 v{};
    eb::Color c{};
    std::vector<int> list;
    // Keeps whatever JSON it is given, so the snapshot shows how a number was parsed, before any
    // conversion to int or float.
    Json raw;
    eb::Ref<eb::SceneObject> other;
    static void reflect(eb::TypeBuilder<Kinds>& t) {
        t.field("i", &Kinds::i)
            .field("f", &Kinds::f)
            .field("b", &Kinds::b)
            .field("s", &Kinds::s)
            .field("v", &Kinds::v)
            .field("c", &Kinds::c)
            .field("list", &Kinds::list)
            .field("raw", &Kinds::raw)
            .field("other", &Kinds::other);
    }
};

void registerKinds(eb::TypeRegistry& r) {
    r.add<Kinds>("Kinds");
}

// Everything the load decided: objects, placements, fields, settings, errors.
std::string snapshot(Harness& h) {
    // The text follows the engine's own order of objects, components and fields, so a load that
    // builds the same things in another order also differs. Errors come last, which lets refused
    // scenes be compared by their messages.
    std::ostringstream out;
    out << h.engine().sceneSettings().dump() << "\n";
    for (auto& o : h.engine().objects()) {
        const auto p = o->localPosition();
        const auto q = o->localRotation();
        const auto s = o->localScale();
        out << eb::objectPath(*o) << " " << o->tag() << (o->activeSelf() ? " on" : " off")
            << (o->keptAcrossLoads() ? " kept " : " ")
            << Json{p.x, p.y, p.z, q.x, q.y, q.z, q.w, s.x, s.y, s.z}.dump() << "\n";
        for (auto& c : o->components())
            for (auto& f : c->typeInfo()->fields)
                out << "  " << f.name << "=" << f.read(*c).dump() << "\n";
    }
    out << h.errors();
    return out.str();
}

struct FileCase {
    std::string name;
    // The file's exact bytes: equal keys, number spellings and a byte order mark would not survive
    // being held as a Json.
    std::string text;
};

class SceneFile : public testing::TestWithParam<FileCase> {};

TEST_P(SceneFile, BuildsWhatItsJsonBuilds) {
    const std::string& text = GetParam().text;
    std::string fromFile;
    std::string file;
    {
        Harness h(registerKinds);
        // writeScene takes a Json, so it only puts an empty scene in place; the raw text then
        // overwrites the file.
        h.writeScene("S", Json::object());
        h.writeFile("scenes/S.json", text);
        file = (h.contentDir() / "scenes" / "S.json").string();
        const bool ok = h.loadNamed("S");
        // The result is part of the compared string: both ways must load, or both must refuse.
        fromFile = std::to_string(ok) + " " + snapshot(h);
    }
    // A fresh harness, so that no object or error of the first load can show up in the second
    // snapshot.
    Harness h(registerKinds);
    // The Json path's file name is the file path, so messages compare as they are.
    const bool ok = h.engine().loadSceneFromJson(Json::parse(text), "S", 0, file);
    std::string fromJson = std::to_string(ok) + " " + snapshot(h);
    EXPECT_EQ(fromFile, fromJson);
}

// No row says whether its text loads, only that both ways must agree. In "numbers", 16777217 is 2
// to the 24th plus 1, which a float rounds to 16777216; 2147483647 is the largest int; the first
// two raw values are the largest unsigned and the smallest signed 64-bit numbers. With several
// unknown keys the one reported must not depend on file order: "zz" stands before "aa", but Json
// goes through its keys sorted and meets "aa" first.
const FileCase kFiles[] = {
    {"every_kind_of_field", R"({"name": "S", "settings": {"gravity": [0, -9.8, 0], "music": {"on": true}},
      "objects": [{"name": "A", "tag": "Enemy", "active": false, "keep": true, "position": [1, -2.5, 3e2],
                   "rotation": [0, 90, 0], "scale": [2, 2, 2],
                   "components": [{"type": "Kinds", "i": -7, "f": 0.1, "b": true, "s": "é✦", "v": [1, 2, 3],
                                   "c": "#FF8000", "list": [1, 2], "raw": {"z": [null, 1.5], "a": "x"},
                                   "other": "/B", "enabled": false}],
                   "children": [{"name": "Child", "position": [0, 1, 0]}]},
                  {"name": "B"}]})"},
    {"equal_keys_the_last_wins",
     R"({"settings": {"k": 1, "k": 2}, "objects": [{"name": "A", "tag": "X", "name": "B", "tag": "Y",
        "components": [{"type": "Kinds", "i": 1, "type": "Kinds", "i": 2}]}]})"},
    {"numbers", R"({"objects": [{"name": "N", "position": [-0, 1E2, -1.5e-3],
        "components": [{"type": "Kinds", "f": 16777217, "i": 2147483647,
                        "raw": [18446744073709551615, -9223372036854775808, -0, -0.0, 1e-320]}]}]})"},
    // Past 64 bits Json makes a whole number a double; the file reader hands such text to it.
    {"whole_number_past_64_bits", R"({"objects": [{"name": "N", "components": [{"type": "Kinds",
        "raw": 18446744073709551616}]}]})"},
    {"byte_order_mark", "\xEF\xBB\xBF{\"objects\": [{\"name\": \"A\"}]}"},
    {"first_unknown_key_by_name", R"({"objects": [{"zz": 1, "name": "A", "aa": 2}]})"},
    {"unknown_scene_key", R"({"objects": [], "zz": 1, "extra": 2})"},
    {"unknown_field", R"({"objects": [{"name": "A", "components": [{"type": "Kinds", "zz": 1, "ab": 2}]}]})"},
    {"wrong_kinds_of_name", R"({"objects": [{"name": 5}]})"},
    {"wrong_kinds_of_tag", R"({"objects": [{"name": "A", "tag": null}]})"},
    {"wrong_kinds_of_active", R"({"objects": [{"name": "A", "active": 1}]})"},
    {"wrong_kinds_of_position", R"({"objects": [{"name": "A", "position": [1, 2]}]})"},
    {"wrong_kinds_of_rotation", R"({"objects": [{"name": "A", "rotation": [1, "2", 3]}]})"},
    {"wrong_kinds_of_scale", R"({"objects": [{"name": "A", "scale": {"x": 1}}]})"},
    {"wrong_kinds_of_field", R"({"objects": [{"name": "A", "components": [{"type": "Kinds", "i": 1.5}]}]})"},
    {"settings_not_an_object", R"({"settings": [1], "objects": []})"},
    {"objects_not_a_list", R"({"objects": {"name": "A"}})"},
    {"not_an_object", R"([1, 2])"},
    {"dangling_reference",
     R"({"objects": [{"name": "A", "components": [{"type": "Kinds", "other": "/Z"}]}]})"},
};
// Each row becomes a test of its own, so a new row in kFiles is all a new text needs.
INSTANTIATE_TEST_SUITE_P(Texts, SceneFile, testing::ValuesIn(kFiles), ebtest::ParamName());

// A generated scene names the recipe that makes it; the name is a string.
TEST(SceneFileRecipe, AGeneratedSceneLoadsWithItsRecipeNamed) {
    Harness h(registerKinds);
    ASSERT_TRUE(h.load({{"generatedBy", "tools/menus/make_scenes.py"}, {"objects", {{{"name", "A"}}}}}))
        << h.logText();
    EXPECT_NE(h.engine().findByName("A"), nullptr);
    // The empty object list is valid, so the number given as the recipe is what gets this scene
    // refused.
    EXPECT_FALSE(h.load({{"generatedBy", 1}, {"objects", Json::array()}}, "Bad"));
    EXPECT_NE(h.logText().find("\"generatedBy\" must name the recipe as a string"), std::string::npos)
        << h.logText();
}

} // namespace
