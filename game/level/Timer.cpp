#include "game/level/Timer.hpp"

#include "game/core/GameManager.hpp"
#include "game/level/number_format.hpp"

namespace {
std::string withoutAll(std::string s, const std::string& part) {
    if (part.empty()) return s;
    for (auto p = s.find(part); p != std::string::npos; p = s.find(part, p))
        s.erase(p, part.size());
    return s;
}
} // namespace

void Timer::awake() {
    // A completed level froze the counter; the next attempt starts it afresh
    // (left frozen, every later level would show the old distance standing still).
    GameManager::stopTimer = false;
    timePassed = 0;
}

void Timer::update() {
    if (GameManager::stopTimer) return;
    timePassed += eb::time().deltaTime;
    newText = level::formatFixed(timePassed, 2, 2);
    result = withoutAll(newText, str1);
    if (CountUpText) CountUpText->text = "Distance: " + result + "m";
}

void Timer::reflect(eb::TypeBuilder<Timer>& t) {
    t.field("CountUpText", &Timer::CountUpText).classField("timePassed", &Timer::timePassed);
}
