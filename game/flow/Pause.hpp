#pragma once
// Pause and resume by the time scale, and the reloads of the running scene.
#include "platform/core/engine.hpp"

class Pause : public eb::Behaviour {
public:
    eb::Ref<eb::SceneObject> PauseButton;
    eb::Ref<eb::SceneObject> PauseMenu;

    void OnPause();
    void UnPause();
    // Reloads the running scene and lets time run again.
    void Retry();
    static void reflect(eb::TypeBuilder<Pause>& t);

private:
    void show(bool paused);
};

// In a level: the back key (Escape, a phone's Back, a pad's B), a pad's Start
// and the game's return from the background open the pause panel; the back
// key on it resumes. A game over or a completed level has its own panel.
class PauseKey : public eb::Behaviour {
public:
    eb::Ref<Pause> pause;
    void update() override;
    static void reflect(eb::TypeBuilder<PauseKey>& t);
};

// Reloads the running scene and changes nothing else.
class Retry : public eb::Behaviour {
public:
    void Retry1() { eb::engine().loadScene(eb::engine().sceneBuildIndex()); }
    static void reflect(eb::TypeBuilder<Retry>& t) { t.op("Retry1", &Retry::Retry1); }
};
