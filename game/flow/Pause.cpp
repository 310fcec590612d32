/*
 * Stops play by setting the engine's time scale to 0 and lets it run again at 1, swapping the
 * pause button for the panel in the same call. No paused flag is kept: the key handler reads the
 * panel's active state to choose between pausing and resuming.
 */
#include "game/flow/Pause.hpp"

#include "game/core/GameManager.hpp"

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
    eb::time().timeScale = 1;
}

void Pause::reflect(eb::TypeBuilder<Pause>& t) {
    t.field("PauseButton", &Pause::PauseButton)
        .field("PauseMenu", &Pause::PauseMenu)
        .op("OnPause", &Pause::OnPause)
        .op("UnPause", &Pause::UnPause)
        .op("Retry", &Pause::Retry);
}

void PauseKey::update() {
    const eb::Input& in = eb::engine().input();
    const bool back = in.keyPressed(eb::Input::kBackKey), pauseKey = in.keyPressed(eb::Input::kPauseKey);
    Pause* p = pause.get();
    if ((!back && !pauseKey) || !p) return;
    // With the panel up, the pause key is swallowed here; only back resumes.
    if (p->PauseMenu && p->PauseMenu->activeSelf()) {
        if (back) p->UnPause();
        return;
    }
    if (GameManager::gameHasEnded || GameManager::stopTimer) return;
    p->OnPause();
}

void PauseKey::reflect(eb::TypeBuilder<PauseKey>& t) {
    t.field("pause", &PauseKey::pause);
}
