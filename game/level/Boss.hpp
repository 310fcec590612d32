#pragma once
// The boss battles: a health bar worn down by fever hits, a time bar to
// survive, and the timed scenes after the final boss.
#include "game/level/TimeBar.hpp"
#include "platform/core/engine.hpp"
#include "platform/scene/components.hpp"

#include <string>
#include <vector>

class BossFlinch;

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
    // The boss that shows each hit and falls at the killing blow; may be unset.
    eb::Ref<BossFlinch> reaction;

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

// A boss's falling attack: drops straight down until it rests at restY and stays
// there as an obstacle for the rest of its life. Its shadow child waits on the
// floor from the first frame and grows as it nears, so the player sees where
// it will land.
class FallingShard : public eb::Behaviour {
public:
    float fallSpeed = 8;
    float restY = 0.6f;
    float shadowY = 0.02f;
    std::string shadow = "Shadow";

    void start() override;
    void update() override;
    static void reflect(eb::TypeBuilder<FallingShard>& t);

private:
    float startY_ = 0;
    void placeShadow();
};

// How a boss answers a hit: a flash and a stagger on every hit; on the killing
// blow a longer flash, a roar, a shake and the fall, all on that same frame.
class BossFlinch : public eb::Behaviour {
public:
    eb::Ref<eb::SceneObject> model; // the part that flashes and reels
    eb::Color flashColor{1, 1, 1, 1};
    float flashTime = 0.12f;
    float staggerAngle = 14; // degrees the model reels back
    float staggerTime = 0.35f;
    eb::Ref<eb::AudioSource> roar;
    float fallGravity = 4;    // units/s² the falling boss sinks with
    float fallSpin = 45;      // degrees/s it keels over
    bool fallAtStart = false; // the scene after the fight carries the fall on

    void start() override;
    void update() override;
    void flinch();
    void fall();
    bool falling() const { return falling_; }
    static void reflect(eb::TypeBuilder<BossFlinch>& t);

private:
    struct Lit {
        eb::Ref<eb::Mesh> mesh;
        eb::Color emission;
    };
    std::vector<Lit> lit_;
    float flashLeft_ = 0, staggerLeft_ = 0, fallTime_ = 0;
    bool falling_ = false;
    eb::Quat rest_{};
    void flash(float seconds);
};
