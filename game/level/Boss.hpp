#pragma once
// The boss battles: a health bar worn down by fever hits, a time bar to
// survive, and the timed scenes after the final boss.
#include "game/level/TimeBar.hpp"
#include "platform/core/engine.hpp"
#include "platform/scene/components.hpp"

#include <string>

// The final boss's health; each hit passed on by the contact rules lowers it.
class BossHealth : public eb::Behaviour {
public:
    float maxFeverTime = 12;
    float CurrentFeverTime = 12;
    float bossDamage = 1;
    eb::AssetRef<eb::AudioClip> audioClip;
    float secToWait = 0;
    eb::Ref<eb::SceneObject> Spawns;
    eb::Ref<eb::SceneObject> LevelCompleted;
    eb::Ref<eb::SceneObject> fireVocals;

    void start() override;
    void takeDamage();
    void playSound();
    void bossDeath();
    void LoadBossDeath();
    eb::Routine LoadDeathScene();
    static void reflect(eb::TypeBuilder<BossHealth>& t);

private:
    eb::Ref<eb::Image> healthBar;
    eb::Ref<eb::AudioSource> source;
};

// A progress bar to survive; when it is full the boss and the continue offer go.
class BossTimeBar : public TimeBar {
public:
    eb::Ref<eb::SceneObject> Boss;
    eb::Ref<eb::SceneObject> Continue;

    void AnimateBar1() override;
    static void reflect(eb::TypeBuilder<BossTimeBar>& t);
};

// Explodes the boss after deathTimer seconds, with a shake and a heavy impact.
class BossDeath : public eb::Behaviour {
public:
    float deathTimer = 10;
    float ActiveTime = 0;
    eb::TemplateRef explosion;

    void update() override;
    void destroyBoss();
    static void reflect(eb::TypeBuilder<BossDeath>& t);
};

// Loads levelToLoad after deathTimer seconds.
class BossTimerScene : public eb::Behaviour {
public:
    float deathTimer = 14;
    float ActiveTime = 0;
    std::string levelToLoad;

    void update() override;
    void loadScene();
    static void reflect(eb::TypeBuilder<BossTimerScene>& t);
};

// Keeps a boss a fixed distance ahead of the ball along the course, so it
// faces the ball for the whole fight; height and lane stay as placed.
class BossPacer : public eb::Behaviour {
public:
    std::string targetTag = "Player";
    float lead = 18;

    void update() override;
    static void reflect(eb::TypeBuilder<BossPacer>& t);

private:
    eb::Ref<eb::SceneObject> target_;
};
