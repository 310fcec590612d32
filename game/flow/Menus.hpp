#pragma once
// The pieces of the menus and level selects: level buttons that open up to
// the furthest level reached, gates that show a world's way in once it is
// open, the back key, and the gem balance.
#include "platform/core/engine.hpp"
#include "platform/scene/components.hpp"

#include <string>

// A level-select button. A level the game does not have hides its button; a
// level beyond the furthest reached is shown locked.
class LevelButton : public eb::Behaviour {
public:
    int level = 0;                 // 1..39, 40 for the final boss
    eb::Ref<eb::SceneObject> Lock; // shown while locked
    void start() override;
    // Makes the level the current one and plays it.
    void Play();
    bool locked() const { return locked_; }
    static void reflect(eb::TypeBuilder<LevelButton>& t);

private:
    bool locked_ = true;
};

// Shows its object only while `world` is open (and the game has its menu).
class WorldGate : public eb::Behaviour {
public:
    int world = 0;
    std::string scene; // the scene the gate leads to; hidden when the game lacks it
    void start() override;
    static void reflect(eb::TypeBuilder<WorldGate>& t);
};

// The back key clicks the screen's back button, so both go the same way.
class BackKey : public eb::Behaviour {
public:
    eb::Ref<eb::Button> backButton;
    void update() override;
    static void reflect(eb::TypeBuilder<BackKey>& t);
};

// Shows the stored gem balance.
class GemBalance : public eb::Behaviour {
public:
    eb::Ref<eb::Text> text;
    void update() override;
    static void reflect(eb::TypeBuilder<GemBalance>& t);
};

// Shows and hides a panel (the how-to-play card, an overlay).
class ShowPanel : public eb::Behaviour {
public:
    eb::Ref<eb::SceneObject> panel;
    void Show();
    void Hide();
    static void reflect(eb::TypeBuilder<ShowPanel>& t);
};

// "N / M LEVELS OPEN" for one world's menu.
class WorldProgress : public eb::Behaviour {
public:
    int world = 0;
    eb::Ref<eb::Text> text;
    void start() override;
    static void reflect(eb::TypeBuilder<WorldProgress>& t);
};
