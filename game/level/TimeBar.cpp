/*
 * Fills an image in step with elapsed time and hands over to a virtual end action once the time is
 * up. A derived bar can replace that action and keep the filling.
 */
#include "game/level/TimeBar.hpp"

#include "platform/core/log.hpp"

#include <algorithm>

void TimeBar::start() {
    timeBar = get<eb::Image>();
    if (!timeBar) eb::log::error("TimeBar on \"" + object()->name() + "\" needs an Image on the same object");
}

void TimeBar::update() {
    if (ActiveTime < MaxTime) {
        ActiveTime += eb::time().deltaTime;
        // The last step can overshoot: 20.01 of 20 seconds is held at 1.
        if (timeBar) timeBar->setFillAmount(std::clamp(ActiveTime / MaxTime, 0.0f, 1.0f));
        // The end action therefore starts on the frame after the bar fills.
        return;
    }
    AnimateBar1();
}

void TimeBar::AnimateBar1() {
    if (Goal) Goal->setActive(true);
    // Asked again every frame; a removed object reads absent, so this happens once.
    if (Spawners) eb::engine().destroy(Spawners.get());
}

void TimeBar::reflect(eb::TypeBuilder<TimeBar>& t) {
    t.field("MaxTime", &TimeBar::MaxTime)
        .field("ActiveTime", &TimeBar::ActiveTime)
        .field("Goal", &TimeBar::Goal)
        .field("Spawners", &TimeBar::Spawners)
        .op("AnimateBar1", &TimeBar::AnimateBar1);
}
