// Lifecycle, removal, scene loads, routines and timed calls of the engine core.
#include "platform/core/statics.hpp"
#include "platform/scene/components.hpp"
#include "tests/support/harness.hpp"

#include <gtest/gtest.h>

using eb::Json;
using ebtest::Harness;

namespace {

// The tests build small scenes from JSON in a harness, advance it by frames or game seconds, and
// then look at the objects, the log and this shared list of events. The probe component appends to
// the list from its hooks, operations and routine, so the order of entries is the order in which
// the engine ran them. The list is global and outlives a test: the fixture empties it before each
// of its tests, and a test without the fixture that compares it has to clear it itself. Component
// names in the JSON are known to the loader once the test types are registered.
std::vector<std::string> g_events;

// Records its hooks as "name:hook".
class Probe : public eb::Behaviour {
public:
    std::string label;
    // Left empty, it makes start() spawn nothing.
    eb::TemplateRef spawnOnStart;
    eb::Ref<eb::SceneObject> other;
    // Counts frames for the tests and also releases the last wait of Waits() when it reaches 100.
    int updates = 0;
    void awake() override { g_events.push_back(label + ":awake"); }
    void start() override {
        g_events.push_back(label + ":start");
        if (spawnOnStart) eb::engine().spawn(spawnOnStart, {1, 2, 3}, {});
    }
    void update() override { ++updates; }
    void Ping() { g_events.push_back(label + ":Ping"); }
    void Say(const std::string& s) { g_events.push_back(label + ":" + s); }
    // Goes through the three kinds of wait in turn and leaves a marker after each, so the last
    // event tells which wait the routine is in. The condition reads a member through `this`, so it
    // must not be checked after the component is gone.
    eb::Routine Waits() {
        g_events.push_back(label + ":r0");
        co_await eb::WaitSeconds{0.5f};
        g_events.push_back(label + ":r1");
        co_await eb::NextFrame{};
        g_events.push_back(label + ":r2");
        co_await eb::WaitUntil{[this] { return updates >= 100; }};
        g_events.push_back(label + ":r3");
    }
    // Ties the names used in scene files and in calls by name to the members; a field left out
    // here would be refused by the loader as unknown.
    static void reflect(eb::TypeBuilder<Probe>& t) {
        t.field("label", &Probe::label)
            .field("spawnOnStart", &Probe::spawnOnStart)
            .field("other", &Probe::other)
            .op("Ping", &Probe::Ping)
            .op("Say", &Probe::Say)
            .routine("Waits", &Probe::Waits);
    }
};

// Holds one field for each kind of value the loader tests fill in or deliberately give the wrong
// type.
struct Values : public eb::Behaviour {
    int i = 0;
    float f = 0;
    bool b = false;
    std::string s;
    eb::Vec3 v;
    eb::Color c;
    std::vector<int> list;
    eb::Ref<Probe> probe;
    static void reflect(eb::TypeBuilder<Values>& t) {
        t.field("i", &Values::i)
            .field("f", &Values::f)
            .field("b", &Values::b)
            .field("s", &Values::s)
            .field("v", &Values::v)
            .field("c", &Values::c)
            .field("list", &Values::list)
            .field("probe", &Values::probe);
    }
};

void registerTestTypes(eb::TypeRegistry& r) {
    r.add<Probe>("Probe");
    r.add<Values>("Values");
}

// `extra` is merged last, so its keys are added to the component and replace "type" or "label" if
// they repeat them. With {"other", "/A"} the component gets a third key beside those two.
Json obj(const std::string& name, const std::string& label, Json extra = Json::object()) {
    Json c = {{"type", "Probe"}, {"label", label}};
    c.update(extra);
    return {{"name", name}, {"components", Json::array({c})}};
}

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override { g_events.clear(); }
    Harness h{registerTestTypes};
    // An absent event gives SIZE_MAX, which tests compare against directly to show that something
    // never happened.
    std::size_t indexOf(const std::string& e) {
        auto it = std::find(g_events.begin(), g_events.end(), e);
        return it == g_events.end() ? SIZE_MAX : static_cast<std::size_t>(it - g_events.begin());
    }
};

} // namespace

TEST_F(EngineTest, CreationStepsRunBeforeAnyFirstFrameStep) {
    Json scene = {{"objects", {obj("A", "a"), obj("B", "b"), obj("C", "c")}}};
    ASSERT_TRUE(h.load(scene));
    EXPECT_EQ(g_events, (std::vector<std::string>{"a:awake", "b:awake", "c:awake"}));
    h.frames(1);
    // The count comes first because a missing "a:start" would read as SIZE_MAX and let the order
    // checks below pass.
    ASSERT_EQ(g_events.size(), 6u);
    for (auto l : {"a", "b", "c"})
        EXPECT_LT(indexOf(std::string(l) + ":awake"), indexOf("a:start"));
}

TEST_F(EngineTest, SpawnedObjectsAreCreatedInsideTheCallAndStartNextFrame) {
    h.writeTemplate("Spawnling", obj("Spawnling", "s"));
    ASSERT_TRUE(h.load({{"objects", {obj("A", "a", {{"spawnOnStart", "Spawnling"}})}}}));
    h.frames(1);
    // The spawned object's awake follows directly after "a:start" because it runs inside spawn();
    // its start has to wait for the next frame.
    EXPECT_EQ(g_events, (std::vector<std::string>{"a:awake", "a:start", "s:awake"}));
    auto* s = h.find("Spawnling");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->position(), (eb::Vec3{1, 2, 3}));
    h.frames(1);
    EXPECT_EQ(g_events.back(), "s:start");
}

TEST_F(EngineTest, InactiveObjectsGetTheirStepsWhenFirstActivated) {
    Json a = obj("Hidden", "h");
    a["active"] = false;
    // The child is active in itself and is held back by its parent alone.
    a["children"] = Json::array({obj("Kid", "k")});
    ASSERT_TRUE(h.load({{"objects", {a}}}));
    h.frames(3);
    EXPECT_TRUE(g_events.empty());
    auto* hidden = h.engine().objects()[0].get();
    EXPECT_FALSE(hidden->activeInHierarchy());
    EXPECT_FALSE(hidden->children()[0]->activeInHierarchy());
    hidden->setActive(true);
    // Both awakes happen inside setActive(), parent before child, with no frame in between.
    EXPECT_EQ(g_events, (std::vector<std::string>{"h:awake", "k:awake"}));
    h.frames(1);
    // Two awakes and two starts; the first update comes in the same frame as start, hence the
    // count of 1 below.
    EXPECT_EQ(g_events.size(), 4u);
    EXPECT_EQ(hidden->get<Probe>()->updates, 1);
}

TEST_F(EngineTest, RemovalTakesEffectAtEndOfFrameAndHandlesReadAbsent) {
    ASSERT_TRUE(h.load({{"objects", {obj("A", "a"), obj("B", "b", {{"other", "/A"}})}}}));
    auto* a = h.find("A");
    auto* probeB = h.get<Probe>("B");
    ASSERT_EQ(probeB->other.get(), a);
    eb::Ref<Probe> handle = a->get<Probe>();
    // The call only schedules the removal, so the handle and the object stay usable until the
    // frame ends.
    h.engine().destroy(a);
    // Later code in the same frame still sees it.
    EXPECT_TRUE(handle);
    EXPECT_FALSE(a->removed());
    h.frames(1);
    EXPECT_FALSE(handle);
    // References held by other objects turn empty as well, so a component has to test one before
    // using it in a later frame.
    EXPECT_FALSE(probeB->other);
    EXPECT_EQ(h.find("A"), nullptr);
}

TEST_F(EngineTest, DelayedRemovalUsesGameTime) {
    ASSERT_TRUE(h.load({{"objects", {obj("A", "a")}}}));
    eb::Ref<eb::SceneObject> a = h.find("A");
    h.engine().destroy(a.get(), 1.0f);
    h.seconds(0.9f);
    EXPECT_TRUE(a);
    // With game time stopped, a hundred frames add nothing to the 0.9 s already counted; the 0.2 s
    // afterwards bring it to 1.1 s, past the delay of 1 s.
    h.engine().time().timeScale = 0;
    h.frames(100);
    EXPECT_TRUE(a);
    h.engine().time().timeScale = 1;
    h.seconds(0.2f);
    EXPECT_FALSE(a);
}

TEST_F(EngineTest, SceneLoadKeepsMarkedObjectsAndRemovesTheRest) {
    h.writeScene("Next", {{"objects", {obj("N", "n")}}});
    ASSERT_TRUE(h.load({{"objects", {obj("Stay", "stay"), obj("Go", "go")}}}));
    h.engine().keepAcrossLoads(h.find("Stay"));
    eb::Ref<eb::SceneObject> go = h.find("Go");
    eb::Ref<eb::SceneObject> stay = h.find("Stay");
    h.engine().loadScene("Next");
    // The request alone changes nothing: the old scene stays current until the next frame performs
    // the switch.
    EXPECT_EQ(h.engine().sceneName(), "Test");
    h.frames(1);
    EXPECT_EQ(h.engine().sceneName(), "Next");
    EXPECT_EQ(h.engine().sceneBuildIndex(), h.engine().buildIndexOf("Next"));
    EXPECT_FALSE(go);
    EXPECT_TRUE(stay);
    EXPECT_NE(h.find("N"), nullptr);
}

TEST_F(EngineTest, UnknownSceneNameLogsAndKeepsRunningScene) {
    ASSERT_TRUE(h.load({{"objects", {obj("A", "a")}}}));
    h.engine().loadScene("Nowhere");
    h.frames(1);
    EXPECT_EQ(h.engine().sceneName(), "Test");
    EXPECT_NE(h.find("A"), nullptr);
    EXPECT_TRUE(
        h.logged("Scene 'Nowhere' couldn't be loaded because it has not been added to the build settings"));
}

TEST_F(EngineTest, BadSceneFileIsRefusedAndRunningSceneStays) {
    ASSERT_TRUE(h.load({{"objects", {obj("A", "a")}}}));
    h.writeScene("Broken", Json::object());
    // The trailing comma can't be expressed in a Json value, so the broken text is written as a
    // raw file over the valid scene.
    h.writeFile("scenes/Broken.json", "{ \"objects\": [ { \"name\": \"X\", } ] }");
    h.engine().loadScene("Broken");
    h.frames(1);
    EXPECT_EQ(h.engine().sceneName(), "Test");
    EXPECT_NE(h.find("A"), nullptr);
    EXPECT_NE(h.logText().find("Broken.json: line 1"), std::string::npos) << h.logText();
}

TEST_F(EngineTest, RoutinesWaitSecondsFramesAndConditions) {
    ASSERT_TRUE(h.load({{"objects", {obj("A", "a")}}}));
    auto* p = h.get<Probe>("A");
    h.frames(1);
    ASSERT_TRUE(p->startRoutine("Waits"));
    EXPECT_EQ(g_events.back(), "a:r0"); // runs at once up to its first wait
    // Still short of the 0.5 s wait.
    h.seconds(0.45f);
    EXPECT_EQ(g_events.back(), "a:r0");
    // Goes one frame at a time to stop on the very frame that ends the wait; a longer step could
    // run past r1 and on to r2.
    for (int i = 0; i < 10 && g_events.back() != "a:r1"; ++i)
        h.frames(1);
    EXPECT_EQ(g_events.back(), "a:r1");
    h.frames(1);
    EXPECT_EQ(g_events.back(), "a:r2");
    // Enough frames for the update count to reach 100 and release the condition.
    h.frames(200);
    EXPECT_EQ(g_events.back(), "a:r3");
    // A routine that has run to its end is no longer counted.
    EXPECT_EQ(h.engine().routineCount(), 0u);
}

TEST_F(EngineTest, RoutinesPauseAtTimeScaleZeroAndEndWithTheirObject) {
    ASSERT_TRUE(h.load({{"objects", {obj("A", "a"), obj("B", "b")}}}));
    h.frames(1);
    h.get<Probe>("A")->startRoutine("Waits");
    h.get<Probe>("B")->startRoutine("Waits");
    h.engine().time().timeScale = 0;
    // The wait of 0.5 s makes no progress in these frames, since it is measured in game time.
    h.frames(120);
    EXPECT_EQ(indexOf("a:r1"), SIZE_MAX);
    h.engine().time().timeScale = 1;
    h.find("A")->setActive(false);   // deactivation ends routines
    h.engine().destroy(h.find("B")); // so does removal
    // Twice the length of the first wait, so a routine that had survived would have left its r1 by
    // now.
    h.seconds(1.0f);
    EXPECT_EQ(indexOf("a:r1"), SIZE_MAX);
    EXPECT_EQ(indexOf("b:r1"), SIZE_MAX);
    EXPECT_EQ(h.engine().routineCount(), 0u);
}

TEST_F(EngineTest, TimedCallsByNameFireOnceWhenDueAndEndWithRemoval) {
    ASSERT_TRUE(h.load({{"objects", {obj("A", "a"), obj("B", "b")}}}));
    auto* a = h.get<Probe>("A");
    a->invoke("Ping", 0.2f);
    h.get<Probe>("B")->invoke("Ping", 0.2f);
    // B goes at the end of the first frame, long before its call is due, and the pending call goes
    // with it.
    h.engine().destroy(h.find("B"));
    h.seconds(0.15f);
    EXPECT_EQ(indexOf("a:Ping"), SIZE_MAX);
    // Brings the total to 0.25 s, past the 0.2 s delay.
    h.seconds(0.1f);
    EXPECT_EQ(std::count(g_events.begin(), g_events.end(), "a:Ping"), 1);
    EXPECT_EQ(indexOf("b:Ping"), SIZE_MAX);
    // An unknown name is reported during the call itself, as no frame runs before the log is read.
    a->invoke("NoSuchOperation", 0);
    EXPECT_TRUE(h.logged("Trying to Invoke method: Probe.NoSuchOperation couldn't be called."));
}

TEST_F(EngineTest, OperationsCallByNameWithAStringArgument) {
    ASSERT_TRUE(h.load({{"objects", {obj("A", "a")}}}));
    auto* p = h.get<Probe>("A");
    EXPECT_TRUE(eb::Engine::callOperation(*p, "Say", "hello"));
    // Say needs a string, so a call without one returns false and records nothing, leaving
    // "a:hello" as the last event.
    EXPECT_FALSE(eb::Engine::callOperation(*p, "Say"));
    EXPECT_EQ(g_events.back(), "a:hello");
}

TEST_F(EngineTest, KeptSlotOutlivesItsSceneButReadsRemoved) {
    h.writeScene("Next", {{"objects", Json::array()}});
    ASSERT_TRUE(h.load({{"objects", {obj("A", "a")}}}));
    // Unlike the Ref below, a Keep holds on to the component after its scene is gone. It therefore
    // tests true, and live() is what tells whether the component is still part of the running
    // game.
    eb::Keep<Probe> slot = h.get<Probe>("A");
    eb::Ref<Probe> weak = h.get<Probe>("A");
    h.engine().loadScene("Next");
    h.frames(1);
    EXPECT_FALSE(weak);
    ASSERT_TRUE(slot);
    EXPECT_FALSE(slot.live());
    slot->Ping(); // still callable
    EXPECT_EQ(slot->object()->name(), "A");
}

TEST(EngineTransform, EulerOrderAndHierarchy) {
    // Z first, then X, then Y.
    eb::Quat q = eb::Quat::euler({90, 90, 0});
    // The turn about X takes forward to (0, -1, 0), which the turn about Y leaves alone. In the
    // opposite order the result would be (1, 0, 0), so the test tells the two apart.
    eb::Vec3 v = q * eb::Vec3{0, 0, 1};
    EXPECT_NEAR(v.x, 0, 1e-5);
    EXPECT_NEAR(v.y, -1, 1e-5);
    EXPECT_NEAR(v.z, 0, 1e-5);
    eb::Vec3 e = eb::Quat::euler({10, 20, 30}).toEuler();
    EXPECT_NEAR(e.x, 10, 1e-3);
    EXPECT_NEAR(e.y, 20, 1e-3);
    EXPECT_NEAR(e.z, 30, 1e-3);

    Harness h{registerTestTypes};
    auto* parent = h.engine().createObject("P");
    auto* child = h.engine().createObject("C", parent);
    parent->setLocalPosition({10, 0, 0});
    parent->setLocalEulerAngles({0, 90, 0});
    parent->setLocalScale({2, 2, 2});
    child->setLocalPosition({0, 0, 1});
    // The offset (0, 0, 1) is doubled by the parent's scale, turned by 90 degrees to (2, 0, 0) and
    // moved by 10, which gives x = 12.
    eb::Vec3 p = child->position();
    EXPECT_NEAR(p.x, 12, 1e-4);
    EXPECT_NEAR(p.z, 0, 1e-4);
    child->setPosition({10, 5, 0});
    // The world offset of 5 from the parent is divided by its scale of 2.
    EXPECT_NEAR(child->localPosition().y, 2.5f, 1e-4);
    // The step is in world units along the child's own axis: x goes from 10 to 11, where a step
    // scaled by the parent would reach 12.
    child->translate({0, 0, 1}); // own forward is world +X here
    EXPECT_NEAR(child->position().x, 11, 1e-4);
    parent->setActive(false);
    EXPECT_TRUE(child->activeSelf());
    EXPECT_FALSE(child->activeInHierarchy());
}

struct LoaderCase {
    const char* what;
    const char* json;
    // A fragment to be found in the log, not the full text of the error.
    const char* message;
};

TEST(EngineLoader, StrictErrorsNameFileAndPlace) {
    const LoaderCase cases[] = {
        {"unknown type", R"({"objects":[{"name":"A","components":[{"type":"Nope"}]}]})",
         "objects[0] \"A\" / components[0]: unknown component type \"Nope\""},
        {"unknown field", R"({"objects":[{"name":"A","components":[{"type":"Values","zz":1}]}]})",
         "unknown field \"zz\" of Values"},
        {"wrong type", R"({"objects":[{"name":"A","components":[{"type":"Values","i":"x"}]}]})",
         "components[0] (Values) / i: expected a whole number, got a string"},
        {"bad list item", R"({"objects":[{"name":"A","components":[{"type":"Values","list":[1,2.5]}]}]})",
         "list / [1]: expected a whole number"},
        {"dangling reference",
         R"({"objects":[{"name":"A","components":[{"type":"Values","probe":"/Gone"}]}]})",
         "no object at path \"/Gone\""},
        {"missing component", R"({"objects":[{"name":"A","components":[{"type":"Values","probe":"."}]}]})",
         "has no component of the wanted type"},
        {"unknown object key", R"({"objects":[{"name":"A","colour":1}]})", "unknown object key \"colour\""},
        {"missing template", R"({"objects":[{"template":"Ghost"}]})", "no template \"Ghost\""},
    };
    for (auto& c : cases) {
        // A new harness for each case keeps the messages of earlier cases out of the log being
        // searched.
        Harness h{registerTestTypes};
        EXPECT_FALSE(h.load(Json::parse(c.json))) << c.what;
        EXPECT_NE(h.logText().find("Test.json"), std::string::npos) << c.what;
        EXPECT_NE(h.logText().find(c.message), std::string::npos) << c.what << "\n" << h.logText();
    }
}

TEST(EngineLoader, ValuesAndForwardReferencesLoad) {
    Harness h{registerTestTypes};
    // "probe" names an object that appears later in the file, so references can be resolved only
    // once the objects exist.
    Json scene = Json::parse(R"({"objects":[
        {"name":"V","components":[{"type":"Values","i":3,"f":1.5,"b":true,"s":"x","v":[1,2,3],
           "c":"#ff000080","list":[4,5],"probe":"/Later/Kid"}]},
        {"name":"Later","children":[{"name":"Kid","components":[{"type":"Probe"}]}]}]})");
    ASSERT_TRUE(h.load(scene)) << h.logText();
    auto* v = h.get<Values>("V");
    EXPECT_EQ(v->i, 3);
    EXPECT_EQ(v->v, (eb::Vec3{1, 2, 3}));
    // The last two hex digits are alpha: 0x80 is 128, or about 0.5.
    EXPECT_NEAR(v->c.a, 128 / 255.0f, 1e-6);
    EXPECT_EQ(v->list, (std::vector<int>{4, 5}));
    EXPECT_EQ(v->probe.get(), h.get<Probe>("Kid"));
}

TEST(EngineRandom, RangesAndDeterminism) {
    eb::Random a(7), b(7);
    bool sawMax = false;
    for (int i = 0; i < 10000; ++i) {
        int x = a.range(0, 3);
        // Whole-number ranges leave out the upper bound, so 0 to 3 gives 0, 1 or 2, while the
        // float range below may include its upper end.
        ASSERT_EQ(x, b.range(0, 3));
        ASSERT_GE(x, 0);
        ASSERT_LT(x, 3);
        float f = a.range(-1.0f, 1.0f);
        // The result is dropped, but the draw keeps both generators at the same point of their
        // sequence for the next comparison.
        b.range(-1.0f, 1.0f);
        ASSERT_GE(f, -1.0f);
        ASSERT_LE(f, 1.0f);
        sawMax |= x == 2;
    }
    EXPECT_TRUE(sawMax);
    // An empty range returns its lower bound.
    EXPECT_EQ(a.range(5, 5), 5);
}

TEST(EngineLoader, BindingsCallOperationsByNameAndAreCheckedAtLoad) {
    // This test does not use the fixture, so events of earlier tests have to be removed here.
    g_events.clear();
    Harness h{[](eb::TypeRegistry& r) {
        registerTestTypes(r);
        r.add<eb::Button>("Button");
    }};
    Json scene = Json::parse(R"({"objects":[
        {"name":"Target","components":[{"type":"Probe","label":"t"}]},
        {"name":"Go","components":[{"type":"Button","onClick":[
            {"target":"/Target","component":"Probe","op":"Say","arg":"Level 1"},
            {"target":"/Target","component":"Probe","op":"Ping"}]}]}]})");
    ASSERT_TRUE(h.load(scene)) << h.logText();
    auto* b = h.get<eb::Button>("Go");
    EXPECT_TRUE(b->click());
    // Bindings run in the order of the list, and "arg" becomes the string given to Say. No start
    // event appears because no frame has run.
    EXPECT_EQ(g_events, (std::vector<std::string>{"t:awake", "t:Level 1", "t:Ping"}));
    b->interactable = false;
    EXPECT_FALSE(b->click());
    // A button that is not interactable calls none of its bindings, so the list keeps its three
    // entries.
    EXPECT_EQ(g_events.size(), 3u);

    Json bad = scene;
    // Changes one operation name in a copy of the good scene, so the refusal can come from that
    // binding alone, at load and before any click.
    bad["objects"][1]["components"][0]["onClick"][1]["op"] = "Pong";
    EXPECT_FALSE(h.load(bad, "Bad"));
    EXPECT_NE(h.logText().find("Probe has no operation \"Pong\""), std::string::npos) << h.logText();
}
