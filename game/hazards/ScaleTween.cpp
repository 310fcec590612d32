/*
 * Moves an object's X scale in a straight line over time through a component added on first use
 * and reused afterwards, so a new tween overwrites the old one's values.
 */
#include "game/hazards/ScaleTween.hpp"

namespace {
void setScaleX(eb::SceneObject* o, float x) {
    eb::Vec3 s = o->localScale();
    s.x = x;
    o->setLocalScale(s);
}
} // namespace

void ScaleXTween::scaleX(eb::SceneObject* target, float to, float seconds) {
    if (!target) return;
    // Written as a negation so that a NaN duration also sets the scale at once.
    if (!(seconds > 0)) {
        setScaleX(target, to);
        // A tween still running would overwrite the new scale on its next update.
        if (auto* t = target->get<ScaleXTween>()) t->running_ = false;
        return;
    }
    auto* t = target->get<ScaleXTween>();
    if (!t) t = target->add<ScaleXTween>();
    t->from_ = target->localScale().x;
    t->to_ = to;
    t->duration_ = seconds;
    t->elapsed_ = 0;
    t->running_ = true;
}

void ScaleXTween::update() {
    if (!running_) return;
    elapsed_ += eb::time().deltaTime;
    // Capping at 1 makes the last step land on the target. From 1 to 0 over 4 s, k is 0.25 after 1
    // s and the scale is 0.75.
    float k = elapsed_ >= duration_ ? 1.0f : elapsed_ / duration_;
    setScaleX(object(), from_ + (to_ - from_) * k);
    if (k >= 1.0f) running_ = false;
}
