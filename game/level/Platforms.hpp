#pragma once
// Floors that move: they sit on a holder object that carries the floor's slab
// and trims, so the three move as one.
#include "platform/core/engine.hpp"

// Swings smoothly from where it starts to `offset` away and back, once per `period`.
class MovingPlatform : public eb::Behaviour {
public:
    eb::Vec3 offset{};
    float period = 4;
    float phase = 0; // share of a swing already done when the level starts

    void awake() override;
    void fixedUpdate() override;
    static void reflect(eb::TypeBuilder<MovingPlatform>& t);

private:
    eb::Vec3 home_{};
    double t_ = 0;
};

// Starts to sink once the ball has landed on it, after `delay`, and is gone
// once it has sunk `depth`.
class SinkingPlatform : public eb::Behaviour {
public:
    float sinkSpeed = 1;
    float delay = 0.3f;
    float depth = 12;
    bool sinking = false;

    void start() override;
    void fixedUpdate() override;
    static void reflect(eb::TypeBuilder<SinkingPlatform>& t);

private:
    float halfLength_ = 0;
    float waited_ = 0, sunk_ = 0;
};
