#include "game/level/Platforms.hpp"

#include <cmath>
#include <numbers>

void MovingPlatform::awake() {
    home_ = object()->localPosition();
}

void MovingPlatform::fixedUpdate() {
    if (period <= 0) return;
    t_ += eb::time().deltaTime;
    // Eased at both ends, so a ball landing near a turn is not flung.
    double turn = 2 * std::numbers::pi * (t_ / period + phase);
    float s = static_cast<float>((1 - std::cos(turn)) / 2);
    object()->setLocalPosition(home_ + offset * s);
}

void MovingPlatform::reflect(eb::TypeBuilder<MovingPlatform>& t) {
    t.field("offset", &MovingPlatform::offset)
        .field("period", &MovingPlatform::period)
        .field("phase", &MovingPlatform::phase);
}

void SinkingPlatform::start() {
    // The slab is the child the ball lands on.
    for (auto* c : object()->children())
        if (c->tag() == "Floor") halfLength_ = std::max(halfLength_, c->lossyScale().x / 2);
}

void SinkingPlatform::fixedUpdate() {
    float dt = eb::time().deltaTime;
    if (!sinking) {
        auto* ball = eb::engine().findWithTag("Player");
        if (!ball) return;
        eb::Vec3 b = ball->position(), p = object()->position();
        // On it: over the slab and no higher than a bounce carries the ball.
        sinking = std::abs(b.x - p.x) <= halfLength_ && b.y >= p.y - 0.2f && b.y <= p.y + 0.9f;
        return;
    }
    if (waited_ < delay) {
        waited_ += dt;
        return;
    }
    float step = sinkSpeed * dt;
    sunk_ += step;
    object()->translateWorld({0, -step, 0});
    if (sunk_ >= depth) object()->setActive(false);
}

void SinkingPlatform::reflect(eb::TypeBuilder<SinkingPlatform>& t) {
    t.field("sinkSpeed", &SinkingPlatform::sinkSpeed)
        .field("delay", &SinkingPlatform::delay)
        .field("depth", &SinkingPlatform::depth)
        .field("sinking", &SinkingPlatform::sinking);
}
