#pragma once
// Small facilities for game code: camera shakes on the main camera and the
// X-scale tween. Both run on game time in the frame's late step.
#include "platform/motion/shake.hpp"

namespace eb {

class SceneObject;

// The main camera's shaker: shakeOnce(magnitude, roughness, fadeIn, fadeOut),
// startShake(magnitude, roughness, fadeIn) -> id, stop(id, fadeOut).
// Simultaneous shakes add up. Without an engine it is a shaker nobody draws.
CameraShaker& cameraShake();

// Scales `object` along its X axis to `value` over `seconds`; a new tween on
// the same object replaces the one running there; no time sets it at once.
void tweenScaleX(SceneObject* object, float value, float seconds);

} // namespace eb
