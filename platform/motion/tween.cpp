#include "platform/motion/tween.hpp"

#include <algorithm>
#include <cmath>

namespace eb {

namespace {
constexpr float kPiF = 3.14159265358979f;

float bounceOut(float t) {
    const float n = 7.5625f, d = 2.75f;
    auto arc = [&](float centre, float top) {
        float u = t - centre / d;
        return n * u * u + top;
    };
    if (t < 1 / d) return n * t * t;
    if (t < 2 / d) return arc(1.5f, 0.75f);
    if (t < 2.5f / d) return arc(2.25f, 0.9375f);
    return arc(2.625f, 0.984375f);
}
} // namespace

float ease(Ease e, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    switch (e) {
    case Ease::Linear:
        return t;
    case Ease::InQuad:
        return t * t;
    case Ease::OutQuad:
        return 1 - (1 - t) * (1 - t);
    case Ease::InOutQuad:
        return t < 0.5f ? 2 * t * t : 1 - 2 * (1 - t) * (1 - t);
    case Ease::InCubic:
        return t * t * t;
    case Ease::OutCubic:
        return 1 - std::pow(1 - t, 3.0f);
    case Ease::InOutCubic:
        return t < 0.5f ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3.0f) / 2;
    case Ease::InSine:
        return 1 - std::cos(t * kPiF / 2);
    case Ease::OutSine:
        return std::sin(t * kPiF / 2);
    case Ease::InOutSine:
        return -(std::cos(kPiF * t) - 1) / 2;
    case Ease::OutBack: {
        const float c1 = 1.70158f, c3 = c1 + 1;
        return 1 + c3 * std::pow(t - 1, 3.0f) + c1 * std::pow(t - 1, 2.0f);
    }
    case Ease::OutElastic:
        if (t <= 0 || t >= 1) return t;
        return std::pow(2.0f, -10 * t) * std::sin((t * 10 - 0.75f) * (2 * kPiF / 3)) + 1;
    case Ease::OutBounce:
        return bounceOut(t);
    }
    return t;
}

Tweens::Id Tweens::to(std::function<float()> get, std::function<void(float)> set, float target,
                      float duration, Ease e, std::function<void()> done) {
    Tween t{nextId_++, std::move(get), std::move(set), std::move(done), target, duration};
    t.ease = e;
    tweens_.push_back(std::move(t));
    return tweens_.back().id;
}

void Tweens::cancel(Id id) {
    if (id == 0) return;
    // While updating, only mark it: the loop is walking the list.
    for (Tween& t : tweens_)
        if (t.id == id) t.id = 0;
    if (!updating_) std::erase_if(tweens_, [](const Tween& t) { return t.id == 0; });
}

bool Tweens::active(Id id) const {
    return std::any_of(tweens_.begin(), tweens_.end(), [&](const Tween& t) { return t.id == id; });
}

std::size_t Tweens::count() const {
    return static_cast<std::size_t>(
        std::count_if(tweens_.begin(), tweens_.end(), [](const Tween& t) { return t.id != 0; }));
}

void Tweens::update(float dt) {
    dt = std::max(dt, 0.0f);
    std::vector<std::function<void()>> finished;
    updating_ = true;
    // Index loop: a `set` may start or cancel tweens.
    for (std::size_t i = 0; i < tweens_.size(); ++i) {
        Tween& t = tweens_[i];
        if (t.id == 0) continue;
        // The first update reads the start value and already takes its step:
        // a tween asked for during a frame moves in that frame, so one that is
        // restarted every frame (the fever bar) still gets somewhere.
        if (!t.started) {
            t.from = t.get ? t.get() : 0.0f;
            t.started = true;
        }
        t.elapsed += dt;
        bool end = t.duration <= 0 || t.elapsed >= t.duration;
        float k = end ? 1.0f : ease(t.ease, t.elapsed / t.duration);
        // The last step lands on the target exactly, whatever the ease's rounding.
        float v = end ? t.target : t.from + (t.target - t.from) * k;
        auto set = t.set;
        if (set) set(v);
        Tween& after = tweens_[i];
        if (end && after.id != 0) {
            if (after.done) finished.push_back(std::move(after.done));
            after.id = 0;
        }
    }
    updating_ = false;
    std::erase_if(tweens_, [](const Tween& t) { return t.id == 0; });
    for (auto& f : finished)
        f();
}

} // namespace eb
