#pragma once
// What a trigger contact does to the ball, enemies, breakables and reward objects.
#include "platform/core/engine.hpp"
#include "platform/physics/physics.hpp"

#include <string>
#include <vector>

// One rule set for the ball (isPlayer), breakables (isDestructible) and enemies (isEnemy).
class DestroyByContact : public eb::Behaviour {
public:
    int playerHealth = 1;
    int EnemyHealth = 1;
    int BreakeableHealth = 1;
    int damage = 1;
    eb::TemplateRef explosion;
    bool AddGameOver = true;
    // Each entry is one more evaluation of every contact.
    std::vector<std::string> Tagz;
    int ScoreValue = 1;
    int GemValue = 0; // kept for content; these rules do not use it
    bool isFeverOn = false;
    bool isPlayer = false;
    bool isEnemy = false;
    bool isDestructible = false;
    bool bossKill = false;

    void update() override;
    void onTriggerEnter(const eb::TriggerContact& contact) override;
    void PlayerDeath();
    void BreakeableDeath();
    void EnemyDeath();
    void GameOverScreen();
    void addPoint();
    static void reflect(eb::TypeBuilder<DestroyByContact>& t);

private:
    void deathAt(int hitPoints);
};

// Rewards each counted contact with gems and a fever point; never removes itself.
class DestroyByContact2 : public eb::Behaviour {
public:
    int playerHealth = 1;
    int damage = 1;
    eb::TemplateRef explosion;
    eb::TemplateRef celeText;
    static inline float FeverCount = 0;
    std::vector<std::string> Tagz;
    int GemValue = 0;

    void onTriggerEnter(const eb::TriggerContact& contact) override;
    void PlayerDeath();
    void addPoint();
    static void reflect(eb::TypeBuilder<DestroyByContact2>& t);
};
