// Stands in for the score keeper while its implementation is not on this
// branch (built only then): registration, the gem counter and its stored copy.
#include "game/core/StarPickup.hpp"
#include "game/core/names.hpp"

void StarPickup::awake() {
    MakeSingleton();
}
void StarPickup::MakeSingleton() {
    if (!instance) instance = this;
    gem = eb::prefs().getInt(keys::GemScore);
}
void StarPickup::start() {}
void StarPickup::update() {
    saveGem();
}
void StarPickup::saveGem() {
    eb::prefs().setInt(keys::GemScore, gem);
}
void StarPickup::saveScore() {}
void StarPickup::LoadPlayer() {}
void StarPickup::reflect(eb::TypeBuilder<StarPickup>& t) {
    t.field("BlueBall", &StarPickup::BlueBall)
        .field("RedBall", &StarPickup::RedBall)
        .field("RainbowBall", &StarPickup::RainbowBall)
        .field("PurpleBall", &StarPickup::PurpleBall)
        .field("BlackBall", &StarPickup::BlackBall)
        .field("SpawnPosition", &StarPickup::SpawnPosition)
        .field("currentWeaponID", &StarPickup::currentWeaponID)
        .field("highScore", &StarPickup::highScore)
        .field("finalScore", &StarPickup::finalScore)
        .field("text", &StarPickup::text)
        .field("gemText", &StarPickup::gemText);
}
