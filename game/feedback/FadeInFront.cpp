/*
 * Each frame tests whether the object stands between the camera and the ball, and moves one
 * opacity factor towards its faded or full value. start() stores every mesh with the alpha it has
 * then; update() multiplies that stored alpha by the factor, so repeated fades don't compound.
 */
#include "game/feedback/FadeInFront.hpp"

#include "game/core/names.hpp"

#include <algorithm>
#include <cmath>

namespace {

void collect(eb::SceneObject* o, std::vector<std::pair<eb::Ref<eb::Mesh>, float>>& out) {
    for (eb::Mesh* m : o->getAll<eb::Mesh>())
        out.push_back({m, m->color.a});
    for (eb::SceneObject* child : o->children())
        collect(child, out);
}

} // namespace

void FadeInFront::start() {
    collect(object(), meshes_);
}

bool FadeInFront::inTheWay() {
    if (!ball_) ball_ = eb::engine().findWithTag(tags::Player);
    if (!camera_)
        for (eb::Camera* c : eb::engine().findObjectsOfType<eb::Camera>())
            if (c->main) camera_ = c->object();
    if (!ball_ || !camera_) return false;
    const eb::Vec3 from = camera_->position(), to = ball_->position(), at = object()->position();
    const eb::Vec3 sight = to - from;
    const float length2 = eb::dot(sight, sight);
    if (length2 <= 0) return false;
    const float t = eb::dot(at - from, sight) / length2;
    if (t <= 0 || t >= 1) return false;
    const eb::Vec3 off = at - (from + sight * t);
    return eb::dot(off, off) < radius * radius;
}

void FadeInFront::update() {
    const float target = inTheWay() ? fadedAlpha : 1.0f;
    // Real time: the lesson's slow motion must not leave the ball hidden.
    const float step = eb::time().unscaledDeltaTime / std::max(fadeTime, 1e-3f);
    alpha_ = alpha_ < target ? std::min(target, alpha_ + step) : std::max(target, alpha_ - step);
    for (auto& [mesh, own] : meshes_)
        if (eb::Mesh* m = mesh.get()) m->color.a = own * alpha_;
}

void FadeInFront::reflect(eb::TypeBuilder<FadeInFront>& t) {
    t.field("fadedAlpha", &FadeInFront::fadedAlpha)
        .field("radius", &FadeInFront::radius)
        .field("fadeTime", &FadeInFront::fadeTime);
}
