#pragma once
// Enemy spawners, moving enemies and what removes them.
#include "platform/core/engine.hpp"
#include "platform/physics/physics.hpp"

#include <vector>

// Spawns one of its first two enemy templates at a random point around itself, again and again.
class Spawner : public eb::Behaviour {
public:
    std::vector<eb::TemplateRef> enemies;
    eb::Vec3 spawnValues{}; // half-widths along X and Z
    float spawnWait = 0;
    float spawnMostWait = 0;
    float spawnLeastWait = 0;
    int startWait = 0;
    bool stop = false;
    int randEnemy = 0;

    void start() override;
    void update() override;
    eb::Routine SpawnWaves();
    static void reflect(eb::TypeBuilder<Spawner>& t);

private:
    bool warnedMissing_ = false;
};

// Travels at a constant velocity along its own axes.
class Enemy : public eb::Behaviour {
public:
    float speed = 0.5f;
    float Yvalue = 0;
    float ZValue = 0;

    void update() override;
    static void reflect(eb::TypeBuilder<Enemy>& t);
};

// Removes its object on entering a "KillZone".
class enemyBounds : public eb::Behaviour {
public:
    void onTriggerEnter(const eb::TriggerContact& contact) override;
};

// Removes its object on entering a "KillZoneFloor".
class enemyBoundsFloor : public eb::Behaviour {
public:
    void onTriggerEnter(const eb::TriggerContact& contact) override;
};

// Removes its object once it has lived `deathtimer` seconds.
class destroyMe : public eb::Behaviour {
public:
    float deathtimer = 10;

    void update() override;
    static void reflect(eb::TypeBuilder<destroyMe>& t);

private:
    float timer = 0;
};
