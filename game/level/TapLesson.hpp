#pragma once
// The first level teaches the tap: a prompt before its first gap, and time
// slowing almost to a stop at the gap's edge until the player's first tap.
// A player who has tapped already meets neither.
#include "platform/core/engine.hpp"

class TapLesson : public eb::Behaviour {
public:
    float edge = 0;        // x of the gap's near edge
    float promptLead = 10; // the prompt shows this far before the edge
    float slowLead = 1.1f; // time starts slowing here, after the last place a practised tap comes
    float holdLead = 0.6f; // and is all but stopped here, where a tap still clears the gap
    float holdScale = 0.04f;
    eb::Ref<eb::SceneObject> prompt;

    void update() override;
    bool done() const { return done_; }
    static void reflect(eb::TypeBuilder<TapLesson>& t);

private:
    void finish();
    bool done_ = false;
    bool slowed_ = false;
};
