#pragma once
// A button that leads to another scene: a fixed one, the world menu of the
// current level, or the current level itself, after a delay.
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
