#pragma once
// The real ends of the core's device requests. Device checks and records
// every link and impact; these open the browser and rumble a controller.
#include "platform/core/device.hpp"

#include <string>

typedef struct _SDL_GameController SDL_GameController;

namespace eb {

// Hands an address to the system's browser (or the app registered for it).
// False, with a warning, when the system refuses.
bool openInBrowser(const std::string& url);

// Rumbles the first attached game controller, found when needed so plugging
// one in later works.
class ControllerRumble {
public:
    ControllerRumble();
    ~ControllerRumble();
    ControllerRumble(const ControllerRumble&) = delete;
    ControllerRumble& operator=(const ControllerRumble&) = delete;

    // False when there was no controller to rumble.
    bool impact(HapticImpact strength);

private:
    SDL_GameController* controller();
    bool sdlInit_ = false;
    SDL_GameController* controller_ = nullptr;
};

// Windowed runs: links go to the browser, impacts to `rumble` (which must
// outlive the device's use of it). Headless runs install nothing.
void installDeviceHandlers(Device& device, ControllerRumble& rumble);

} // namespace eb
