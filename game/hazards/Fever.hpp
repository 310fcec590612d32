#pragma once
// Fever: the meters that start and end it, and a contact rule of the same family.
#include "platform/core/engine.hpp"
#include "platform/physics/physics.hpp"
#include "platform/scene/components.hpp"

#include <string>
#include <vector>

// A filled bar: fills with the fever points, then counts the fever down and ends it.
class FeverBar : public eb::Behaviour {
public:
    float maxTime = 0.065f; // fill per fever point
    float CurrentTime = 0;
    float maxFeverTime = 12;
    float CurrentFeverTime = 0;
    float CurrentFever = 0;
    static inline bool setFeveractive = false; // declared only; fever state is FeverActivator's
    eb::TemplateRef Fire;
    eb::Ref<eb::SceneObject> FireSpawnPoint;
    bool fireCreated = false;
    float fillAmount = 0; // declared only
    eb::Color colorToTurnTo{0, 0, 0, 1};

    void start() override;
    void update() override;
    void FeverActivate();
    void CoolDown();
    void offFever();
    static void reflect(eb::TypeBuilder<FeverBar>& t);

private:
    eb::Ref<eb::Image> timeBar;
    eb::Color colorToTurnBackTo{1, 1, 1, 1};
    eb::Ref<eb::SceneObject> FireInstance;
};

// Shrinks a meter, shows a fire object and ends fever 15 s later.
class FeverActivator : public eb::Behaviour {
public:
    static inline bool setFeveractive = false; // the fever flag
    eb::Ref<eb::SceneObject> Fire;
    eb::Ref<eb::SceneObject> FeverMeter;
    float CurrentFever = 0;

    void update() override;
    void FeverActivate();
    void feverCoolDown();
    void AnimateBar();
    void AnimateBarUp();
    eb::Routine CheckIfActive();
    static void reflect(eb::TypeBuilder<FeverActivator>& t);
};

// Removed after counted contacts; may show its own game-over panel.
class FeverDestruction : public eb::Behaviour {
public:
    int playerHealth = 1;
    int damage = 1;
    eb::Ref<eb::SceneObject> GameOver;
    eb::TemplateRef explosion;
    bool AddGameOver = true;
    std::vector<std::string> Tagz;
    int ScoreValue = 1;
    int GemValue = 0; // kept for content; not used

    void onTriggerEnter(const eb::TriggerContact& contact) override;
    void PlayerDeath();
    void GameOverScreen();
    void addPoint();
    static void reflect(eb::TypeBuilder<FeverDestruction>& t);
};
