#pragma once
// The level's progress bar: fills over MaxTime seconds, then shows the goal
// and removes the spawners.
#include "platform/core/engine.hpp"
#include "platform/scene/components.hpp"

class TimeBar : public eb::Behaviour {
public:
    float MaxTime = 20;
    float ActiveTime = 0;
    eb::Ref<eb::SceneObject> Goal;
    eb::Ref<eb::SceneObject> Spawners;

    void start() override;
    void update() override;
    // The end action, run on every frame after the bar filled.
    virtual void AnimateBar1();
    static void reflect(eb::TypeBuilder<TimeBar>& t);

private:
    eb::Ref<eb::Image> timeBar;
};
