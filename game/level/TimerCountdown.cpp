/*
 * Counts down while the game is over, writes the rounded seconds to a text and hides the continue
 * button on the frames after the count drops below zero.
 */
#include "game/level/TimerCountdown.hpp"

#include "game/core/GameManager.hpp"
#include "game/level/number_format.hpp"

void TimerCountdown::update() {
    if (!GameManager::gameHasEnded) return;
    // Kept where it is on a continue: a second game over resumes the count.
    if (countDown >= 0)
        countDown -= eb::time().deltaTime;
    else
        DisableButton();
    // Rounded to the nearest second, so 9.6 shows as 10 and 9.4 as 9.
    std::string text = level::formatFixed(countDown, 0, 1);
    if (text != shown_) {
        // The first text shown is not a change of second, so it makes no tick.
        if (!shown_.empty() && countDown >= 0 && tickSound) tickSound->play();
        shown_ = text;
    }
    if (CountUpText) CountUpText->text = text;
}

void TimerCountdown::DisableButton() {
    if (ContinueButton) ContinueButton->setActive(false);
}

void TimerCountdown::reflect(eb::TypeBuilder<TimerCountdown>& t) {
    t.field("countDown", &TimerCountdown::countDown)
        .field("CountUpText", &TimerCountdown::CountUpText)
        .field("ContinueButton", &TimerCountdown::ContinueButton)
        .field("tickSound", &TimerCountdown::tickSound)
        .op("DisableButton", &TimerCountdown::DisableButton);
}
