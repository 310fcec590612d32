/*
 * Gates each haptic impact on the stored switch, where 0 means on, and gives contacts one fixed
 * camera shake that ignores the switch.
 */
#include "game/feedback/haptics.hpp"

#include "game/core/names.hpp"
#include "platform/core/engine.hpp"
#include "platform/core/log.hpp"
#include "platform/scene/facilities.hpp"

namespace feedback {

bool vibrationOn() {
    return eb::prefs().getInt(keys::IsVibrationOn, 0) == 0;
}

void vibrate(eb::HapticImpact impact) {
    if (!vibrationOn()) return;
    eb::engine().device().hapticImpact(impact);
    eb::log::info("Is Vibrating");
}

void shakeOnce() {
    eb::cameraShake().shakeOnce(4, 4, 0.1f, 1);
}

} // namespace feedback
