#pragma once
// UI layout, drawing and hit testing. Canvases scale their reference
// resolution to fit the screen (the whole reference area stays visible, the
// longer side gains room); UIRects place themselves in their parent's
// rectangle by anchors, pivot, position and size; grids place their
// children. Painter's order: canvases by order, then parents before children
// and earlier siblings first.
#include "platform/core/engine.hpp"
#include "platform/render/draw_list.hpp"

#include <filesystem>
#include <vector>

namespace eb::ui {

struct Node {
    SceneObject* object = nullptr;
    Rect rect;          // screen pixels, top-left origin
    Vec2 pixelsPerUnit; // reference pixels to screen pixels, with the objects' scales
    bool mirrorX = false, mirrorY = false;
};

// Pixels per reference pixel for a canvas on a screen.
float canvasScale(Vec2 referenceResolution, int width, int height);

// Every active canvas, in painter's order. Also writes the grid-placed UIRects.
void layout(const Engine& engine, int width, int height, std::vector<Node>& out);

// The topmost button or toggle that takes a press at `p`; null when the press
// lands on nothing clickable (or on a panel that covers the widgets behind).
Component* hit(const std::vector<Node>& nodes, Vec2 p);

// Images and texts of the nodes. `uiClock` times the pressed tint.
void draw(const std::vector<Node>& nodes, DrawList& out, double uiClock,
          const std::filesystem::path& contentDir);

} // namespace eb::ui
