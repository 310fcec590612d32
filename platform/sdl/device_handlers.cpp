/*
 * Carries out link and rumble requests through SDL. installDeviceHandlers() hooks both into a
 * Device; an impact then makes ControllerRumble look for a pad, reusing the open one while it
 * stays attached.
 */
#include "platform/sdl/device_handlers.hpp"

#include "platform/core/log.hpp"

#include <SDL.h>

namespace eb {

bool openInBrowser(const std::string& url) {
    if (SDL_OpenURL(url.c_str()) == 0) return true;
    log::warning("Link \"" + url + "\" could not be opened: " + SDL_GetError());
    return false;
}

// SDL counts subsystem starts, so the destructor gives back only the hold taken here, and only if
// it succeeded.
ControllerRumble::ControllerRumble() : sdlInit_(SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0) {}

ControllerRumble::~ControllerRumble() {
    if (controller_) SDL_GameControllerClose(controller_);
    if (sdlInit_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

// Returns null without a usable pad. A detached pad's handle is closed before the search, so at
// most one is held.
SDL_GameController* ControllerRumble::controller() {
    if (!sdlInit_) return nullptr;
    if (controller_ && SDL_GameControllerGetAttached(controller_)) return controller_;
    if (controller_) SDL_GameControllerClose(controller_);
    controller_ = nullptr;
    // Impacts are rare: looking the pad up each time follows plugging in and out.
    for (int i = 0; i < SDL_NumJoysticks() && !controller_; ++i)
        if (SDL_IsGameController(i)) controller_ = SDL_GameControllerOpen(i);
    return controller_;
}

bool ControllerRumble::impact(HapticImpact strength) {
    SDL_GameController* pad = controller();
    if (!pad) return false;
    struct Rumble {
        Uint16 low, high;
        Uint32 ms;
    };
    // Indexed by the numeric value of HapticImpact: the rows must keep the enum's order.
    static constexpr Rumble kRumble[] = {{0x1800, 0x5000, 35}, {0x5000, 0x9000, 60}, {0xB000, 0xE000, 110}};
    const Rumble& r = kRumble[static_cast<int>(strength)];
    return SDL_GameControllerRumble(pad, r.low, r.high, r.ms) == 0;
}

void installDeviceHandlers(Device& device, ControllerRumble& rumble) {
    device.linkHandler = openInBrowser;
    device.hapticHandler = [&rumble](HapticImpact strength) { rumble.impact(strength); };
}

} // namespace eb
