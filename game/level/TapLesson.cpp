#include "game/level/TapLesson.hpp"

#include "game/core/GameManager.hpp"
#include "game/core/names.hpp"

#include <algorithm>

void TapLesson::finish() {
    done_ = true;
    if (prompt) prompt->setActive(false);
    // Time runs again at once, unless the game is paused meanwhile.
    if (slowed_ && eb::time().timeScale > 0) eb::time().timeScale = 1;
}

void TapLesson::update() {
    if (done_) return;
    // A play press (the UI has taken its own) ends the lesson: the player knows the tap.
    if (eb::engine().input().pointerPressed || GameManager::gameHasEnded) return finish();
    eb::SceneObject* ball = eb::engine().findWithTag(tags::Player);
    if (!ball) return;
    const float x = ball->position().x;
    if (prompt && x >= edge - promptLead && !prompt->activeSelf()) prompt->setActive(true);
    // Paused: the pause panel owns the time scale.
    if (x < edge - slowLead || eb::time().timeScale == 0) return;
    const float t = std::clamp((x - (edge - slowLead)) / std::max(slowLead - holdLead, 0.01f), 0.0f, 1.0f);
    float scale = 1 + (holdScale - 1) * t;
    // Past the hold point the ball creeps ever slower, so it waits before the edge however long it takes.
    const float stop = edge - holdLead / 2;
    if (x > edge - holdLead) scale = holdScale * std::clamp((stop - x) / (holdLead / 2), 0.005f, 1.0f);
    eb::time().timeScale = scale;
    slowed_ = true;
}

void TapLesson::reflect(eb::TypeBuilder<TapLesson>& t) {
    t.field("edge", &TapLesson::edge)
        .field("promptLead", &TapLesson::promptLead)
        .field("slowLead", &TapLesson::slowLead)
        .field("holdLead", &TapLesson::holdLead)
        .field("holdScale", &TapLesson::holdScale)
        .field("prompt", &TapLesson::prompt);
}
