#pragma once
// The score keeper of a level: score, gems, high score and the ball put into the level.
#include "platform/core/engine.hpp"
#include "platform/scene/components.hpp"

class StarPickup : public eb::Behaviour {
public:
    eb::TemplateRef BlueBall;    // ball 1
    eb::TemplateRef RedBall;     // ball 5
    eb::TemplateRef RainbowBall; // ball 3
    eb::TemplateRef PurpleBall;  // ball 4
    eb::TemplateRef BlackBall;   // ball 2
    eb::Ref<eb::SceneObject> SpawnPosition;
    static inline eb::Ref<StarPickup> instance;
    int currentWeaponID = 0;
    int FirstRun = 0;
    static inline int score = 0;
    eb::Ref<eb::Text> highScore;
    eb::Ref<eb::Text> finalScore;
    static inline int gem = 0;
    eb::Ref<eb::Text> text;
    eb::Ref<eb::Text> gemText;
    int playedAmount = 0;

    void awake() override;
    void start() override;
    void update() override;
    void LoadPlayer();
    void MakeSingleton();
    void saveScore();
    void saveGem();
    static void reflect(eb::TypeBuilder<StarPickup>& t);
};
