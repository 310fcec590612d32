#pragma once
// A small stand-in tween: scales an object's X to a value over a time.
// Starting a new one on an object replaces the one running there.
#include "platform/core/engine.hpp"

class ScaleXTween : public eb::Behaviour {
public:
    // Starts from the object's current X scale; no time sets it at once.
    static void scaleX(eb::SceneObject* target, float to, float seconds);
    void update() override;

private:
    float from_ = 0, to_ = 0, duration_ = 0, elapsed_ = 0;
    bool running_ = false;
};
