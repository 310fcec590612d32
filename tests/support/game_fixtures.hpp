#pragma once
// Small builders shared by the gameplay tests: scene objects as JSON and
// hand-made contacts for driving hooks without a physics world.
#include "platform/physics/physics.hpp"
#include "tests/support/harness.hpp"

#include <string>

namespace ebtest::fx {

using eb::Json;

inline Json object(const std::string& name, Json components = Json::array(), Json extra = Json::object()) {
    Json o = {{"name", name}, {"components", std::move(components)}};
    o.update(extra);
    return o;
}

inline Json scene(Json objects) {
    return {{"objects", std::move(objects)}};
}

inline eb::TriggerContact touch(eb::SceneObject* other) {
    eb::TriggerContact c;
    c.gameObject = other;
    return c;
}

inline eb::Collision hit(eb::SceneObject* other) {
    eb::Collision c;
    c.gameObject = other;
    return c;
}

// Objects of that name still in the scene (pending removals included).
inline int count(ebtest::Harness& h, const std::string& name) {
    return static_cast<int>(h.findAll(name).size());
}

inline int pendingOrGone(ebtest::Harness& h, const std::string& name) {
    int n = 0;
    for (auto& o : h.engine().objects())
        if (o->name() == name && (o->removed() || o->pendingRemoval())) ++n;
    return n;
}

// A bare tagged object to stand in for the other side of a contact.
inline eb::SceneObject* tagged(ebtest::Harness& h, const std::string& tag,
                               const std::string& name = "Other") {
    auto* o = h.engine().createObject(name);
    o->setTag(tag);
    return o;
}

} // namespace ebtest::fx

namespace fx = ebtest::fx;
