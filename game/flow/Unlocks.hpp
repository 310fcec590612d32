#pragma once
// Which menus show their levels button and, once per installation, the
// how-to-play panel. They talk only through the preferences store.
#include "platform/core/engine.hpp"

// The once-per-installation menu set-up.
class SetLevelButton0 : public eb::Behaviour {
public:
    int NoTimes = 0;
    void awake() override;
    void start() override;
    static void reflect(eb::TypeBuilder<SetLevelButton0>& t);
};

// From its first creation on, menus show their levels button.
class SetLevelButtonPref : public eb::Behaviour {
public:
    void awake() override;
    static void reflect(eb::TypeBuilder<SetLevelButtonPref>&) {}
};

// On a menu: shows the levels button once they are open, and the
// how-to-play panel when a set-up asked for it.
class SetButtonActive : public eb::Behaviour {
public:
    eb::Ref<eb::SceneObject> LevelsButton;
    eb::Ref<eb::SceneObject> HowToPlay;
    void start() override;
    static void reflect(eb::TypeBuilder<SetButtonActive>& t);
};
