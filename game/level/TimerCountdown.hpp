#pragma once
// The seconds left for the continue offer on the game-over panel; hides the
// continue button once they have run out.
#include "platform/core/engine.hpp"
#include "platform/scene/components.hpp"

class TimerCountdown : public eb::Behaviour {
public:
    float countDown = 10;
    eb::Ref<eb::Text> CountUpText;
    eb::Ref<eb::SceneObject> ContinueButton;
    // Ticks each time the shown second changes while the offer runs.
    eb::Ref<eb::AudioSource> tickSound;

    void update() override;
    void DisableButton();
    static void reflect(eb::TypeBuilder<TimerCountdown>& t);

private:
    std::string shown_;
};
