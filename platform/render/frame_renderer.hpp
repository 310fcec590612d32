#pragma once
// What draws the frames of a windowed run, as the presentation system sees
// it: the GL renderer on the desktop; headless runs have none.
#include "platform/render/draw_list.hpp"

namespace eb {

struct FrameStats {
    int drawCalls = 0;
    int opaqueInstances = 0;
    int transparentInstances = 0;
    int culledInstances = 0; // outside the view
    int particles = 0;
    int triangles = 0; // of meshes
    int uiElements = 0;
    int textsRasterised = 0;
    int textureUploads = 0;
};

class FrameRenderer {
public:
    virtual ~FrameRenderer() = default;
    // Draws into the current framebuffer of `width` x `height` pixels.
    virtual const FrameStats& render(const DrawList& list, int width, int height) = 0;
};

} // namespace eb
