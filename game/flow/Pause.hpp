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

// Reloads the running scene and changes nothing else.
class Retry : public eb::Behaviour {
public:
    void Retry1() { eb::engine().loadScene(eb::engine().sceneBuildIndex()); }
    static void reflect(eb::TypeBuilder<Retry>& t) { t.op("Retry1", &Retry::Retry1); }
};
