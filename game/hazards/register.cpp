/*
 * Makes the hazard components known to the engine's type registry, each under a string equal to
 * its class name, including the lower-case ones.
 */
#include "game/register.hpp"

#include "game/hazards/DestroyByContact.hpp"
#include "game/hazards/Fever.hpp"
#include "game/hazards/Spawner.hpp"
#include "platform/core/engine.hpp"

// Component types of this subsystem (their class-wide fields are declared in reflect()).
void registerHazardsTypes(eb::Engine& engine) {
    auto& types = engine.types();
    types.add<Spawner>("Spawner");
    types.add<Enemy>("Enemy");
    types.add<enemyBounds>("enemyBounds");
    types.add<enemyBoundsFloor>("enemyBoundsFloor");
    types.add<destroyMe>("destroyMe");
    types.add<DestroyByContact>("DestroyByContact");
    types.add<DestroyByContact2>("DestroyByContact2");
    types.add<FeverBar>("FeverBar");
    types.add<FeverActivator>("FeverActivator");
    types.add<FeverDestruction>("FeverDestruction");
}
