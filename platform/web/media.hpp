#pragma once
// What the page's media code (sound, pictures, text, video, vibration) gives
// the frontend beyond the scene layer's interfaces.
#include "platform/core/device.hpp"

namespace eb::web {

// A haptic impact through the Vibration API, where the browser has one.
void vibrate(HapticImpact impact);

} // namespace eb::web
