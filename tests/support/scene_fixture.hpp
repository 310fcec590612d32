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

// Counts what content calls on it, and whether each frame saw a play press.
class Recorder : public eb::Behaviour {
public:
    int hits = 0;
    std::vector<std::string> said;
    std::vector<bool> pressSeen;
    void Hit() { ++hits; }
    void Say(const std::string& s) { said.push_back(s); }
    void update() override { pressSeen.push_back(eb::pointerPressed()); }
    static void reflect(eb::TypeBuilder<Recorder>& t) {
        t.op("Hit", &Recorder::Hit).op("Say", &Recorder::Say);
    }
};

inline eb::Json rect(eb::Vec2 anchorMin, eb::Vec2 anchorMax, eb::Vec2 pivot, eb::Vec2 position,
                     eb::Vec2 size) {
    return {{"type", "UIRect"},
            {"anchorMin", {anchorMin.x, anchorMin.y}},
            {"anchorMax", {anchorMax.x, anchorMax.y}},
            {"pivot", {pivot.x, pivot.y}},
            {"position", {position.x, position.y}},
            {"size", {size.x, size.y}}};
}
inline eb::Json centred(eb::Vec2 position, eb::Vec2 size) {
    return rect({0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, position, size);
}
inline eb::Json fullScreen() {
    return rect({0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
}
inline eb::Json hitBinding() {
    return {{"target", "/Recorder"}, {"component", "Recorder"}, {"op", "Hit"}};
}
inline eb::Json canvas(const std::string& name, eb::Json children, int order = 0) {
    return {{"name", name},
            {"components", {{{"type", "Canvas"}, {"referenceResolution", {1920, 1080}}, {"order", order}}}},
            {"children", std::move(children)}};
}
inline eb::Json button(const std::string& name, eb::Vec2 position = {}, bool interactable = true) {
    return {{"name", name},
            {"components",
             {centred(position, {300, 100}),
              {{"type", "Image"}},
              {{"type", "Button"}, {"interactable", interactable}, {"onClick", {hitBinding()}}}}}};
}
inline eb::Json recorder() {
    return {{"name", "Recorder"}, {"components", {{{"type", "Recorder"}}}}};
}

class PresentScene : public ::testing::Test {
protected:
    PresentScene() { h.engine().types().add<Recorder>("Recorder"); }

    eb::PresentSystem& system() { return *h.engine().system<eb::PresentSystem>(); }
    Recorder& rec() { return *h.get<Recorder>("Recorder"); }
    // Loads the objects plus a recorder; fails the test when the scene is refused.
    void load(eb::Json objects) {
        objects.push_back(recorder());
        ASSERT_TRUE(h.load({{"objects", std::move(objects)}})) << h.logText();
    }
    // One frame with a press at a point of the 1280x720 screen.
    void pressAt(eb::Vec2 p) {
        h.engine().input().pointer = p;
        h.pressFrame();
    }
    eb::DrawList drawn() {
        eb::DrawList d;
        system().buildDrawList(d);
        return d;
    }

    ebtest::Harness h;
};

} // namespace ebtest
