/*
 * Records each impact and, with the device enabled, plays it on a controller. setDeviceEnabled
 * owns the SDL subsystem's lifetime, while controller() opens a pad on demand and keeps it until
 * it detaches or the device is disabled.
 */
#include "platform/present/haptics.hpp"

#include <SDL.h>

namespace eb {

Haptics::~Haptics() {
    setDeviceEnabled(false);
}

void Haptics::setDeviceEnabled(bool on) {
    if (on == deviceEnabled_) return;
    deviceEnabled_ = on;
    if (on) {
        sdlInit_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
        return;
    }
    // The pad is closed before its subsystem shuts down. The quit runs only if the init succeeded,
    // keeping SDL's reference count balanced.
    if (controller_) SDL_GameControllerClose(controller_);
    controller_ = nullptr;
    if (sdlInit_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    sdlInit_ = false;
}

SDL_GameController* Haptics::controller() {
    if (!sdlInit_) return nullptr;
    if (controller_ && SDL_GameControllerGetAttached(controller_)) return controller_;
    if (controller_) SDL_GameControllerClose(controller_);
    controller_ = nullptr;
    // Looked up when needed: impacts are rare, and this follows plugging in and out.
    for (int i = 0; i < SDL_NumJoysticks() && !controller_; ++i)
        if (SDL_IsGameController(i)) controller_ = SDL_GameControllerOpen(i);
    return controller_;
}

void Haptics::impact(HapticImpact strength) {
    recorded_.push_back(strength);
    if (!deviceEnabled_) return;
    SDL_GameController* pad = controller();
    if (!pad) return;
    struct Rumble {
        Uint16 low, high;
        Uint32 ms;
    };
    // Indexed by HapticImpact, so the rows must follow the enum's order: Medium is row 1, 60 ms.
    static constexpr Rumble kRumble[] = {{0x1800, 0x5000, 35}, {0x5000, 0x9000, 60}, {0xB000, 0xE000, 110}};
    const Rumble& r = kRumble[static_cast<int>(strength)];
    SDL_GameControllerRumble(pad, r.low, r.high, r.ms);
}

} // namespace eb
