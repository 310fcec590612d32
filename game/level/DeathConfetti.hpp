#pragma once
// After the final boss: confetti and fireworks, then (with isTimer) the credits.
#include "platform/core/engine.hpp"

class DeathConfetti : public eb::Behaviour {
public:
    float deathTimer1 = 10;
    float confettiTime = 0;
    eb::Ref<eb::SceneObject> confetti;
    eb::Ref<eb::SceneObject> fireworks;
    float deathTimer2 = 18;
    float levelTime = 0;
    bool isTimer = false;

    void update() override;
    void ActivateConfetti();
    void loadTheScene();
    static void reflect(eb::TypeBuilder<DeathConfetti>& t);
};
