#pragma once
// Keyboard and controller play of a screen: the arrows (a pad's D-pad) move a
// visible focus between the buttons a tap could reach, Return presses the
// focused one, and a press with no place (Space, a pad's A) presses it too,
// or, with nothing focused, the screen's default button.
#include "platform/core/engine.hpp"
#include "platform/scene/components.hpp"

#include <vector>

class MenuKeys : public eb::Behaviour {
public:
    // Default buttons, first shown (and not covered) first: GOT IT before PLAY.
    std::vector<eb::Ref<eb::Button>> defaults;
    // Drawn over the focused button.
    eb::TemplateRef focusRing;
    // Keys act only while one of the defaults is shown (a level's panels), never in play.
    bool panelsOnly = false;

    void update() override;
    eb::Component* focused() const { return focus_.get(); }
    static void reflect(eb::TypeBuilder<MenuKeys>& t);

private:
    struct Target {
        eb::Component* widget;
        eb::Vec2 centre;
        bool catchAll;
    };
    std::vector<Target> targets() const;
    void focus(eb::Component* widget);

    eb::Ref<eb::Component> focus_;
    eb::Ref<eb::SceneObject> ring_;
};
