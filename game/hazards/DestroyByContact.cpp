/*
 * Turns trigger contacts into lost hit points, deaths and rewards. DestroyByContact tests the
 * other object's tag against its own role flags and the fever state, lowers the matching hit
 * points and sends all three kinds of death through deathAt. DestroyByContact2 stays in the scene
 * and pays gems and fever points instead. Its static FeverCount feeds the fever meters, and the
 * flag they set comes back here through update().
 */
#include "game/hazards/DestroyByContact.hpp"

#include "game/core/GameManager.hpp"
#include "game/core/StarPickup.hpp"
#include "game/core/counters.hpp"
#include "game/core/names.hpp"
#include "game/hazards/Fever.hpp"
#include "game/hazards/contact.hpp"
#include "game/level/Boss.hpp"

// The copy lags the flag by up to a frame; contacts are judged by the copy.
void DestroyByContact::update() {
    isFeverOn = FeverActivator::setFeveractive;
}

// The three tests are independent, so an object with several role flags can pass more than one. An
// empty Tagz turns all of them off. With EnemyHealth 3, damage 1 and two entries, one contact with
// the player during fever leaves 1.
void DestroyByContact::onTriggerEnter(const eb::TriggerContact& c) {
    const std::string& tag = c.tag();
    // Only the number of entries matters here: each one is a full evaluation.
    for (std::size_t n = Tagz.size(); n > 0; --n) {
        if (tag == tags::Enemy && isPlayer && !isFeverOn) {
            playerHealth = saturatingSub(playerHealth, damage);
            PlayerDeath();
        }
        if (tag == tags::Player && isDestructible) {
            BreakeableHealth = saturatingSub(BreakeableHealth, damage);
            BreakeableDeath();
        }
        if (tag == tags::Player && isEnemy && isFeverOn) {
            EnemyHealth = saturatingSub(EnemyHealth, damage);
            EnemyDeath();
            // The boss is hit at every such test, whether or not this enemy died.
            if (bossKill)
                if (auto* boss = eb::engine().findObjectOfType<BossHealth>()) boss->takeDamage();
        }
    }
}

void DestroyByContact::PlayerDeath() {
    deathAt(playerHealth);
}
void DestroyByContact::BreakeableDeath() {
    deathAt(BreakeableHealth);
}
void DestroyByContact::EnemyDeath() {
    deathAt(EnemyHealth);
}

// The caller passes the hit points its rule has just lowered, so one body serves all three roles.
// Removal is requested before the game-over and score steps, which still read this component's
// members, so the component has to outlive the destroy call.
void DestroyByContact::deathAt(int hitPoints) {
    if (hitPoints > 0) return;
    contact::explodeAndRemove(*this, explosion);
    GameOverScreen();
    addPoint();
}

void DestroyByContact::GameOverScreen() {
    // The flag starts out true, and enemies and breakables come through here too, so it must be
    // off on objects whose death should not end the game.
    if (!AddGameOver) return;
    if (auto* gm = eb::engine().findObjectOfType<GameManager>()) gm->GameOver();
}

void DestroyByContact::addPoint() {
    contact::addScorePerPlayerEntry(Tagz, ScoreValue);
}

void DestroyByContact::reflect(eb::TypeBuilder<DestroyByContact>& t) {
    t.field("playerHealth", &DestroyByContact::playerHealth)
        .field("EnemyHealth", &DestroyByContact::EnemyHealth)
        .field("BreakeableHealth", &DestroyByContact::BreakeableHealth)
        .field("damage", &DestroyByContact::damage)
        .field("explosion", &DestroyByContact::explosion)
        .field("AddGameOver", &DestroyByContact::AddGameOver)
        .field("Tagz", &DestroyByContact::Tagz)
        .field("ScoreValue", &DestroyByContact::ScoreValue)
        .field("GemValue", &DestroyByContact::GemValue)
        .field("isFeverOn", &DestroyByContact::isFeverOn)
        .field("isPlayer", &DestroyByContact::isPlayer)
        .field("isEnemy", &DestroyByContact::isEnemy)
        .field("isDestructible", &DestroyByContact::isDestructible)
        .field("bossKill", &DestroyByContact::bossKill)
        .op("PlayerDeath", &DestroyByContact::PlayerDeath)
        .op("BreakeableDeath", &DestroyByContact::BreakeableDeath)
        .op("EnemyDeath", &DestroyByContact::EnemyDeath)
        .op("GameOverScreen", &DestroyByContact::GameOverScreen)
        .op("addPoint", &DestroyByContact::addPoint);
}

void DestroyByContact2::onTriggerEnter(const eb::TriggerContact& c) {
    contact::hitPerMatchingEntry(Tagz, c.tag(), playerHealth, damage, [this] { PlayerDeath(); });
}

// Nothing here removes the object or restores its hit points, so once they reach 0 each further
// counted contact pays again. With playerHealth 3 and damage 1, the first two pay nothing; the
// third and later ones do.
void DestroyByContact2::PlayerDeath() {
    if (playerHealth > 0) return;
    contact::spawnAt(*this, explosion);
    contact::spawnAt(*this, celeText);
    addPoint();
}

// The reward multiplies with the "Player" entries: with two of them, playerHealth 1 and damage 1,
// one player contact runs PlayerDeath twice and each run adds 2 fever points, 4 in all.
void DestroyByContact2::addPoint() {
    for (int i = contact::playerEntries(Tagz); i > 0; --i) {
        StarPickup::gem = saturatingAdd(StarPickup::gem, GemValue);
        FeverCount += 1.0f;
    }
}

void DestroyByContact2::reflect(eb::TypeBuilder<DestroyByContact2>& t) {
    t.field("playerHealth", &DestroyByContact2::playerHealth)
        .field("damage", &DestroyByContact2::damage)
        .field("explosion", &DestroyByContact2::explosion)
        .field("celeText", &DestroyByContact2::celeText)
        .field("Tagz", &DestroyByContact2::Tagz)
        .field("GemValue", &DestroyByContact2::GemValue)
        .op("PlayerDeath", &DestroyByContact2::PlayerDeath)
        .op("addPoint", &DestroyByContact2::addPoint)
        .classField("FeverCount", &DestroyByContact2::FeverCount);
}
