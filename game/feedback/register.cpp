/*
 * Adds the feedback components to the engine's type registry, each under a name string. The engine
 * to fill is passed in, as in registerCoreTypes(); fields and operations are declared in each
 * type's own reflect().
 */
#include "game/register.hpp"

#include "game/feedback/FadeInFront.hpp"
#include "game/feedback/HitFeedback.hpp"
#include "game/feedback/Motion.hpp"
#include "platform/core/engine.hpp"

// Component types of this subsystem.
void registerFeedbackTypes(eb::Engine& engine) {
    auto& r = engine.types();
    r.add<ConstantShake>("ConstantShake");
    r.add<ShakeTrigger>("ShakeTrigger");
    r.add<Vibrate>("Vibrate");
    r.add<SoundTrigger>("SoundTrigger");
    r.add<PlayAudio>("PlayAudio");
    r.add<WaitScript>("WaitScript");
    r.add<AnimationScript>("AnimationScript");
    r.add<rotate>("rotate");
    r.add<follow>("follow");
    r.add<SplatterSpawn>("SplatterSpawn");
    r.add<BallRoll>("BallRoll");
    r.add<PickupHide>("PickupHide");
    r.add<FadeInFront>("FadeInFront");
}
