// Reflection: fields read back as content writes them, setters check loaded
// values, class-wide fields reset from their declaration.
#include "platform/core/statics.hpp"
#include "platform/scene/components.hpp"
#include "tests/support/harness.hpp"

#include <gtest/gtest.h>

using eb::Json;
using ebtest::Harness;

namespace {

// Has no fields: it only gives a typed reference something to point at.
struct Target : public eb::Behaviour {};

// Holds one field for each kind of value tested here, two that load through a setter, and three
// class-wide ones. Everything is public so that the tests can compare members directly.
struct Knobs : public eb::Behaviour {
    int count = 0;
    float ratio = 0;
    bool on = false;
    std::string label;
    eb::Vec3 at;
    eb::Color tint;
    std::vector<int> steps;
    eb::Ref<Target> target;
    eb::Ref<eb::SceneObject> anchor;
    float level() const { return level_; }
    // A loaded 99 becomes 10, and 2.5 passes unchanged.
    void setLevel(float v) { level_ = std::clamp(v, 0.0f, 10.0f); }
    int clampedCount = 0;
    void setClampedCount(int v) { clampedCount = std::max(v, 1); }
    Json opaque;
    float level_ = 5;

    // These belong to the class, not to a component, so they outlive the scene and the harness: a
    // test that changes them has to reset them.
    static inline int shared = 7;
    static inline std::string sharedName;
    static inline Knobs* last = nullptr;

    // A field is bound to a plain member, to a getter with a setter, or to a member with a setter.
    // classField binds a static; its optional last argument is the value a reset restores, so the
    // 7 must agree with the initialiser of shared. Without it the string resets to empty and the
    // pointer to null.
    static void reflect(eb::TypeBuilder<Knobs>& t) {
        t.field("count", &Knobs::count)
            .field("ratio", &Knobs::ratio)
            .field("on", &Knobs::on)
            .field("label", &Knobs::label)
            .field("at", &Knobs::at)
            .field("tint", &Knobs::tint)
            .field("steps", &Knobs::steps)
            .field("target", &Knobs::target)
            .field("anchor", &Knobs::anchor)
            .field("opaque", &Knobs::opaque)
            .field("level", &Knobs::level, &Knobs::setLevel)
            .field("clampedCount", &Knobs::clampedCount, &Knobs::setClampedCount)
            .classField("shared", &Knobs::shared, 7)
            .classField("sharedName", &Knobs::sharedName)
            .classField("last", &Knobs::last);
    }
};

void registerKnobs(eb::TypeRegistry& r) {
    r.add<Knobs>("Knobs");
    r.add<Target>("Target");
    r.add<eb::Image>("Image");
}

// Takes fields by value: the added "type" must not reach the caller's object, whose keys are later
// looked up as field names. The second object gives the paths /Root and /Root/T something to
// resolve to.
Json knobsScene(Json fields) {
    fields["type"] = "Knobs";
    return {{"objects",
             {{{"name", "K"}, {"components", Json::array({fields})}},
              {{"name", "Root"}, {"children", {{{"name", "T"}, {"components", {{{"type", "Target"}}}}}}}}}}};
}

Json readField(const eb::Component& c, const std::string& name) {
    const eb::FieldInfo* f = c.typeInfo()->field(name);
    // An unknown name gives a text that no expected value equals, so the comparison fails readably
    // instead of following a null pointer.
    return f ? f->read(c) : Json("no such field");
}

} // namespace

TEST(Reflection, FieldsReadBackWhatContentWrote) {
    Harness h{registerKnobs};
    // The fractions 0.5 and 2.5 are exact in a float, so they read back equal to the doubles
    // written here. The level and clampedCount values lie within their setters' limits and come
    // back unchanged.
    Json fields = {{"count", 3},        {"ratio", 0.5},           {"on", true},      {"label", "x"},
                   {"at", {1, 2, 3}},   {"tint", {1, 0, 0.5, 1}}, {"steps", {4, 5}}, {"target", "/Root/T"},
                   {"anchor", "/Root"}, {"opaque", {{"a", 1}}},   {"level", 2.5},    {"clampedCount", 4}};
    ASSERT_TRUE(h.load(knobsScene(fields))) << h.logText();
    auto* k = h.get<Knobs>("K");
    for (auto& [name, value] : fields.items())
        EXPECT_EQ(readField(*k, name), value) << name;
    // Fields left alone read their defaults; an empty reference reads null.
    k->target = nullptr;
    EXPECT_EQ(readField(*k, "target"), Json(nullptr));
}

TEST(Reflection, LoadedValuesGoThroughTheSetter) {
    Harness h{registerKnobs};
    // Both values are outside their limits: 99 is cut to 10, and -3 is raised to 1.
    ASSERT_TRUE(h.load(knobsScene({{"level", 99.0}, {"clampedCount", -3}}))) << h.logText();
    auto* k = h.get<Knobs>("K");
    EXPECT_EQ(k->level(), 10.0f);
    EXPECT_EQ(k->clampedCount, 1);
    // A bad value is still a content error naming the field.
    EXPECT_FALSE(h.load(knobsScene({{"level", "high"}}), "Bad"));
    EXPECT_NE(h.logText().find("(Knobs) / level: expected a number, got a string"), std::string::npos)
        << h.logText();
}

TEST(Reflection, ImageFillAmountFromContentIsKeptInRange) {
    Harness h{registerKnobs};
    Json scene = {{"objects",
                   {{{"name", "Over"}, {"components", {{{"type", "Image"}, {"fillAmount", 1.7}}}}},
                    {{"name", "Under"}, {"components", {{{"type", "Image"}, {"fillAmount", -2}}}}}}}};
    ASSERT_TRUE(h.load(scene)) << h.logText();
    EXPECT_EQ(h.get<eb::Image>("Over")->fillAmount(), 1.0f);
    EXPECT_EQ(h.get<eb::Image>("Under")->fillAmount(), 0.0f);
}

TEST(Reflection, ClassFieldsResetFromTheirDeclaration) {
    Harness h{registerKnobs};
    ASSERT_TRUE(h.load(knobsScene(Json::object()))) << h.logText();
    Knobs::shared = 40;
    Knobs::sharedName = "changed";
    Knobs::last = h.get<Knobs>("K");

    // declared() is filtered by prefix because it can list other classes' fields as well. A field
    // missing from it would read as null through operator[] below and fail the comparison.
    std::map<std::string, Json> seen;
    for (auto& f : eb::Statics::declared())
        if (f.name.starts_with("Knobs.")) seen[f.name] = f.read();
    EXPECT_EQ(seen["Knobs.shared"], Json(40));
    EXPECT_EQ(seen["Knobs.sharedName"], Json("changed"));
    // A pointer reads as a fixed text, not as an address, so the result is the same on every run.
    EXPECT_EQ(seen["Knobs.last"], Json("(set)"));

    eb::Statics::resetAll();
    EXPECT_EQ(Knobs::shared, 7);
    EXPECT_EQ(Knobs::sharedName, "");
    EXPECT_EQ(Knobs::last, nullptr);
}
