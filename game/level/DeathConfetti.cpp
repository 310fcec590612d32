/*
 * Runs two timers side by side after a level's last fight: one switches on the celebration
 * objects, the other loads the credits. update() advances a timer and then calls its action, which
 * tests the limit itself, so the action takes effect on the frame that crosses the limit.
 */
#include "game/level/DeathConfetti.hpp"

#include "game/core/names.hpp"
#include "game/feedback/haptics.hpp"

void DeathConfetti::update() {
    // Two clocks, each advanced only below its limit, so each action fires once.
    float dt = eb::time().deltaTime;
    if (confettiTime < deathTimer1) {
        confettiTime += dt;
        ActivateConfetti();
    }
    if (levelTime < deathTimer2) {
        levelTime += dt;
        loadTheScene();
    }
}

void DeathConfetti::ActivateConfetti() {
    if (confettiTime < deathTimer1) return;
    // Either object may be left unset; the vibration depends on the player's setting and not on
    // them.
    if (confetti) confetti->setActive(true);
    if (fireworks) fireworks->setActive(true);
    if (feedback::vibrationOn()) eb::engine().device().hapticImpact(eb::HapticImpact::Medium);
}

void DeathConfetti::loadTheScene() {
    // update() stops calling this after the crossing frame, so isTimer has to be set by then.
    if (levelTime >= deathTimer2 && isTimer) eb::engine().loadScene(scenes::EndCredits);
}

void DeathConfetti::reflect(eb::TypeBuilder<DeathConfetti>& t) {
    t.field("deathTimer1", &DeathConfetti::deathTimer1)
        .field("confettiTime", &DeathConfetti::confettiTime)
        .field("confetti", &DeathConfetti::confetti)
        .field("fireworks", &DeathConfetti::fireworks)
        .field("deathTimer2", &DeathConfetti::deathTimer2)
        .field("levelTime", &DeathConfetti::levelTime)
        .field("isTimer", &DeathConfetti::isTimer)
        .op("ActivateConfetti", &DeathConfetti::ActivateConfetti)
        .op("loadTheScene", &DeathConfetti::loadTheScene);
}
