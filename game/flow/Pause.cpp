/*
 * Switches the pause menu, the pause button and the engine's time scale together through one
 * helper, and can restart the running scene.
 */
#include "game/flow/Pause.hpp"

void Pause::show(bool paused) {
    if (PauseMenu) PauseMenu->setActive(paused);
    if (PauseButton) PauseButton->setActive(!paused);
    eb::time().timeScale = paused ? 0.0f : 1.0f;
}

void Pause::OnPause() {
    show(true);
}
void Pause::UnPause() {
    show(false);
}

void Pause::Retry() {
    eb::engine().loadScene(eb::engine().sceneBuildIndex());
    // Retry can be chosen while paused, when the scale is 0; without this line the time scale
    // would stay there.
    eb::time().timeScale = 1;
}

void Pause::reflect(eb::TypeBuilder<Pause>& t) {
    t.field("PauseButton", &Pause::PauseButton)
        .field("PauseMenu", &Pause::PauseMenu)
        .op("OnPause", &Pause::OnPause)
        .op("UnPause", &Pause::UnPause)
        .op("Retry", &Pause::Retry);
}
