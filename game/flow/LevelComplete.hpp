#pragma once
// On the goal's trigger volume: the ball arriving completes the level.
#include "platform/core/engine.hpp"

class LevelComplete : public eb::Behaviour {
public:
    void onTriggerEnter(const eb::TriggerContact& contact) override;
};
