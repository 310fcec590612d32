#pragma once
// Tweens: a value driven from where it is to a target over a time, with an
// ease. The owner reads and writes the value through two functions, so the
// same runner scales a bar along X or fades a colour.
#include <cstdint>
#include <functional>
#include <vector>

namespace eb {

enum class Ease : std::uint8_t {
    Linear,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InSine,
    OutSine,
    InOutSine,
    OutBack,
    OutElastic,
    OutBounce,
};
// t in 0..1 -> eased 0..1 (Back and Elastic overshoot in between).
float ease(Ease e, float t);

class Tweens {
public:
    using Id = std::uint32_t;

    // Reads the start value with `get` on the first update after this call,
    // which also takes the first step. A duration of 0 or less sets the
    // target on that update.
    Id to(std::function<float()> get, std::function<void(float)> set, float target, float duration,
          Ease e = Ease::Linear, std::function<void()> done = {});
    void cancel(Id id); // leaves the value where it is; `done` is not called
    bool active(Id id) const;
    std::size_t count() const;

    void update(float dt);

private:
    struct Tween {
        Id id;
        std::function<float()> get;
        std::function<void(float)> set;
        std::function<void()> done;
        float target, duration, elapsed = 0, from = 0;
        Ease ease;
        bool started = false;
    };
    Id nextId_ = 1;
    bool updating_ = false;
    std::vector<Tween> tweens_;
};

} // namespace eb
