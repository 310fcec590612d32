#include "game/register.hpp"

#include "game/hazards/DestroyByContact.hpp"
#include "game/hazards/Fever.hpp"
#include "game/hazards/Spawner.hpp"
#include "platform/core/engine.hpp"
#include "platform/core/statics.hpp"

// Component types of this subsystem and the resets of its class-wide fields.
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

    eb::Statics::add("DestroyByContact2", [] { DestroyByContact2::FeverCount = 0; });
    eb::Statics::add("FeverBar", [] { FeverBar::setFeveractive = false; });
    eb::Statics::add("FeverActivator", [] { FeverActivator::setFeveractive = false; });
}
