/*
 * Puts one ball from a fixed template into the level at start, and exposes the fields of both
 * level components to content.
 */
#include "game/core/PlayerSpawn.hpp"

#include "platform/core/log.hpp"

void PlayerSpawn::start() {
    SpawnObject();
}

void PlayerSpawn::SpawnObject() {
    // Only 2 spawns a ball; the default of 0 leaves the spawner idle.
    if (weaponID != 2) return;
    // Checked first because both the position and the rotation are read through it.
    if (!SpawnPosition) {
        eb::log::error("PlayerSpawn on '" + object()->name() +
                       "': SpawnPosition is not set; no ball spawned");
        return;
    }
    eb::engine().spawn(playerOne, SpawnPosition->position(), SpawnPosition->rotation());
}

void PlayerSpawn::reflect(eb::TypeBuilder<PlayerSpawn>& t) {
    t.field("playerOne", &PlayerSpawn::playerOne)
        .field("SpawnPosition", &PlayerSpawn::SpawnPosition)
        .field("weaponID", &PlayerSpawn::weaponID)
        .op("SpawnObject", &PlayerSpawn::SpawnObject);
}

void BreakablePoint::reflect(eb::TypeBuilder<BreakablePoint>& t) {
    t.field("ScoreValue", &BreakablePoint::ScoreValue).field("GemValue", &BreakablePoint::GemValue);
}
