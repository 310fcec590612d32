#pragma once
// A button that leads to another scene: a fixed one, the world menu of the
// current level, the current level itself, or the running scene again, after
// a delay (long enough for the button's click to be heard).
#include "platform/core/engine.hpp"

#include <string>

class LoadScenes : public eb::Behaviour {
public:
    std::string levelToLoad;
    float secToWait = 0;
    bool isLevel = false;
    bool isStore = false;
    bool isIntro = false;
    bool isBoss = false;
    bool isSelectLevel = false;
    bool isRetry = false; // the running scene again, unpaused; waits on real time, so it works while paused
    std::string loadScene;

    void start() override;
    void LoadLevel();
    eb::Routine SceneLoader();
    static void reflect(eb::TypeBuilder<LoadScenes>& t);
};

// The world menu a button leads to for this current level, or "" when the
// name belongs to no world.
std::string worldMenuOf(const std::string& currentLevel);

// The current level when it is a scene of the list; otherwise the first level
// of the running scene's world (of world 1 when it has none), with a warning.
std::string playableLevel(const std::string& currentLevel);
