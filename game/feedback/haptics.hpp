#pragma once
// The vibration switch, read from the store at every impact so a change in
// the settings counts at once.
#include "platform/core/device.hpp"

namespace feedback {
// True when "IsVibrationOn" holds 0 or is absent.
bool vibrationOn();
// Gives the impact and logs "Is Vibrating" when vibration is on.
void vibrate(eb::HapticImpact impact);
// The one camera shake of contacts and explosions.
void shakeOnce();
} // namespace feedback
