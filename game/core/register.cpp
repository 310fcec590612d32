#include "game/register.hpp"

#include "game/core/GameManager.hpp"
#include "game/core/LoadData.hpp"
#include "game/core/PlayerSpawn.hpp"
#include "game/core/StarPickup.hpp"
#include "platform/core/engine.hpp"
#include "platform/core/statics.hpp"

// Component types of this subsystem and the resets of its class-wide fields.
void registerCoreTypes(eb::Engine& engine) {
    auto& types = engine.types();
    types.add<GameManager>("GameManager");
    types.add<GameplayManager>("GameplayManager");
    types.add<MainMenuManager>("MainMenuManager");
    types.add<StarPickup>("StarPickup");
    types.add<LoadData>("LoadData");
    types.add<PlayerSpawn>("PlayerSpawn");
    types.add<BreakablePoint>("BreakablePoint");

    eb::Statics::add("GameManager", [] {
        GameManager::gameHasEnded = false;
        GameManager::stopTimer = false;
    });
    eb::Statics::add("StarPickup", [] {
        StarPickup::instance = nullptr;
        StarPickup::score = 0;
        StarPickup::gem = 0;
    });
}
