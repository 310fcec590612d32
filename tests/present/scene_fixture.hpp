#pragma once
// Scene tests of the presentation system: the game's engine with every type,
// a recorder behaviour that content can bind to, and small JSON builders.
#include "platform/scene/components.hpp"
#include "platform/scene/present_system.hpp"
#include "tests/support/harness.hpp"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace ebtest {
using namespace eb;

// Counts what content calls on it, and whether each frame saw a play press.
class Recorder : public Behaviour {
public:
    int hits = 0;
    std::vector<std::string> said;
    std::vector<bool> pressSeen;
    void Hit() { ++hits; }
    void Say(const std::string& s) { said.push_back(s); }
    void update() override { pressSeen.push_back(pointerPressed()); }
    static void reflect(TypeBuilder<Recorder>& t) { t.op("Hit", &Recorder::Hit).op("Say", &Recorder::Say); }
};

inline Json rect(Vec2 anchorMin, Vec2 anchorMax, Vec2 pivot, Vec2 position, Vec2 size) {
    return {{"type", "UIRect"},
            {"anchorMin", {anchorMin.x, anchorMin.y}},
            {"anchorMax", {anchorMax.x, anchorMax.y}},
            {"pivot", {pivot.x, pivot.y}},
            {"position", {position.x, position.y}},
            {"size", {size.x, size.y}}};
}
inline Json centred(Vec2 position, Vec2 size) {
    return rect({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, position, size);
}
inline Json fullScreen() {
    return rect({0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
}
inline Json hitBinding() {
    return {{"target", "/Recorder"}, {"component", "Recorder"}, {"op", "Hit"}};
}
inline Json canvas(const std::string& name, Json children, int order = 0) {
    return {{"name", name},
            {"components", {{{"type", "Canvas"}, {"referenceResolution", {1920, 1080}}, {"order", order}}}},
            {"children", std::move(children)}};
}
inline Json button(const std::string& name, Vec2 position = {}, bool interactable = true) {
    return {{"name", name},
            {"components",
             {centred(position, {300, 100}),
              {{"type", "Image"}},
              {{"type", "Button"}, {"interactable", interactable}, {"onClick", {hitBinding()}}}}}};
}
inline Json recorder() {
    return {{"name", "Recorder"}, {"components", {{{"type", "Recorder"}}}}};
}

class PresentScene : public ::testing::Test {
protected:
    PresentScene() { h.engine().types().add<Recorder>("Recorder"); }

    PresentSystem& system() { return *h.engine().system<PresentSystem>(); }
    Recorder& rec() { return *h.get<Recorder>("Recorder"); }
    // Loads the objects plus a recorder; fails the test when the scene is refused.
    void load(Json objects) {
        objects.push_back(recorder());
        ASSERT_TRUE(h.load({{"objects", std::move(objects)}})) << h.logText();
    }
    // One frame with a press at a point of the 1280x720 screen.
    void pressAt(Vec2 p) {
        h.engine().input().pointer = p;
        h.pressFrame();
    }
    DrawList drawn() {
        DrawList d;
        system().buildDrawList(d);
        return d;
    }

    ebtest::Harness h;
};

} // namespace ebtest
