/*
 * Spawns enemies in an endless routine, moves them, and removes them by zone or by age. The
 * spawner's update() and its routine share spawnWait: the first redraws it every frame, the second
 * reads the current value when it begins a wait. The other components work alone on their own
 * object.
 */
#include "game/hazards/Spawner.hpp"

#include "game/core/names.hpp"
#include "platform/core/log.hpp"

#include <string>

void Spawner::start() {
    startRoutine(SpawnWaves());
}

void Spawner::update() {
    spawnWait = eb::random().range(spawnLeastWait, spawnMostWait);
}

eb::Routine Spawner::SpawnWaves() {
    co_await eb::WaitSeconds{static_cast<float>(startWait)};
    while (true) {
        // The flag is tested after each wait, so setting it during a wait prevents the next spawn.
        // The routine then ends, and clearing the flag does not bring it back.
        if (stop) co_return;
        // The upper bound is not drawn, so the index is 0 or 1 however many templates are listed.
        randEnemy = eb::random().range(0, 2);
        float x = eb::random().range(-spawnValues.x, spawnValues.x);
        float z = eb::random().range(-spawnValues.z, spawnValues.z);
        // The offset is added along the world axes and ignores the spawner's rotation. With
        // spawnValues.x at 5, X lies within 5 units either side; the height is 1 above the
        // spawner, and spawnValues.y is not used.
        eb::Vec3 at = object()->position() + eb::Vec3{x, 1.0f, z};
        auto i = static_cast<std::size_t>(randEnemy);
        if (i < enemies.size() && enemies[i]) {
            eb::engine().spawn(enemies[i], at, object()->rotation());
        } else if (!warnedMissing_) {
            // Content needs two templates; a missing one skips that spawn only.
            warnedMissing_ = true;
            eb::log::warning("Spawner on '" + object()->name() + "': enemies[" + std::to_string(i) +
                             "] is not set; that spawn is skipped");
        }
        co_await eb::WaitSeconds{spawnWait};
    }
}

void Spawner::reflect(eb::TypeBuilder<Spawner>& t) {
    t.field("enemies", &Spawner::enemies)
        .field("spawnValues", &Spawner::spawnValues)
        .field("spawnWait", &Spawner::spawnWait)
        .field("spawnMostWait", &Spawner::spawnMostWait)
        .field("spawnLeastWait", &Spawner::spawnLeastWait)
        .field("startWait", &Spawner::startWait)
        .field("stop", &Spawner::stop)
        .field("randEnemy", &Spawner::randEnemy)
        .routine("SpawnWaves", &Spawner::SpawnWaves);
}

void Enemy::update() {
    float dt = eb::time().deltaTime;
    // Scaling by the frame time makes the three values units per second: a speed of 0.5 covers 0.5
    // units in a second at any frame rate.
    object()->translate({speed * dt, Yvalue * dt, ZValue * dt});
}

void Enemy::reflect(eb::TypeBuilder<Enemy>& t) {
    t.field("speed", &Enemy::speed).field("Yvalue", &Enemy::Yvalue).field("ZValue", &Enemy::ZValue);
}

void enemyBounds::onTriggerEnter(const eb::TriggerContact& contact) {
    if (contact.tag() == tags::KillZone) eb::engine().destroy(object());
}

void enemyBoundsFloor::onTriggerEnter(const eb::TriggerContact& contact) {
    if (contact.tag() == tags::KillZoneFloor) eb::engine().destroy(object());
}

void destroyMe::update() {
    timer += eb::time().deltaTime;
    // Removal comes on the first frame that reaches the limit, so a deathtimer of 0 removes the
    // object on its first update.
    if (timer >= deathtimer) eb::engine().destroy(object());
}

void destroyMe::reflect(eb::TypeBuilder<destroyMe>& t) {
    t.field("deathtimer", &destroyMe::deathtimer);
}
