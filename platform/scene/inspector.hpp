#pragma once
// The developer overlay's object page (F4): the selected object's components
// and their fields as they read back right now, then the class-wide fields.
#include "platform/core/engine.hpp"
#include "platform/render/draw_list.hpp"

#include <string>
#include <vector>

namespace eb {

class Inspector {
public:
    // Moves the selection through the scene's objects, wrapping at the ends.
    void step(const Engine& engine, int by);
    void select(SceneObject* object) { selected_ = object; }
    // The selected object; the first of the scene when none is (or it has gone).
    SceneObject* selected(const Engine& engine) const;
    // "/Path (n of m)", then "Type" and "  field = value" lines.
    std::vector<std::string> page(const Engine& engine) const;
    // The page in a panel on the right of a width x height screen.
    void draw(DrawList& list, const Engine& engine, int width, int height) const;

private:
    Ref<SceneObject> selected_;
};

} // namespace eb
