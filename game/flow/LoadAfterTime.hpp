#pragma once
// Ends an intro or splash scene: after a wait, stores the world's first
// level as the current level and loads the next scene.
#include "platform/core/engine.hpp"

#include <string>

class LoadAfterTime : public eb::Behaviour {
public:
    std::string levelToLoad;
    float waitTime = 0;
    bool world1 = false;
    bool world2 = false;
    bool world3 = false;
    bool world4 = false;
    bool Boss = false;
    bool isSplash = false;

    void awake() override;
    // Animation event at the end of the intro.
    void afterAnim();
    eb::Routine Wait();
    static void reflect(eb::TypeBuilder<LoadAfterTime>& t);
};
