#pragma once
// A button that loads a fixed scene at once.
#include "platform/core/engine.hpp"

#include <string>

class LoadLevelMenu : public eb::Behaviour {
public:
    std::string levelToLoad;
    void LoadLevel() { eb::engine().loadScene(levelToLoad); }
    static void reflect(eb::TypeBuilder<LoadLevelMenu>& t) {
        t.field("levelToLoad", &LoadLevelMenu::levelToLoad).op("LoadLevel", &LoadLevelMenu::LoadLevel);
    }
};
