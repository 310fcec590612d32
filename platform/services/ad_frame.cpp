#include "platform/services/ad_frame.hpp"

#include "platform/core/engine.hpp"
#include "platform/scene/present_system.hpp"
#include "platform/services/ads.hpp"

namespace eb::services {

namespace {
// The window layer's key codes for Escape and the platform's back action.
constexpr int kEscapeKey = 27, kBackKey = (1 << 30) | 270;
} // namespace

bool presentAdFrame(Engine& engine, float realSeconds) {
    AdService& service = ads(engine);
    if (!service.presenting()) return false;
    Input& in = engine.input();
    PresentSystem* present = engine.system<PresentSystem>();
    OverlayInput overlay;
    overlay.pressed = in.pointerPressed;
    overlay.x = in.pointer.x;
    overlay.y = in.pointer.y;
    if (present) {
        overlay.width = present->screenWidth();
        overlay.height = present->screenHeight();
    }
    for (int key : in.keysPressed)
        if (key == kEscapeKey || key == kBackKey) overlay.back = true;
    service.presentFrame(realSeconds, overlay);
    // What the player did went to the advertisement, not to the game under it.
    in.pointerPressed = false;
    in.keysPressed.clear();
    if (present)
        present->renderAlone(
            [&](DrawList& list) { service.drawOverlay(list, overlay.width, overlay.height); });
    return true;
}

} // namespace eb::services
