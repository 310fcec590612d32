#include "game/register.hpp"

#include "game/level/CameraFollow.hpp"
#include "game/level/TimeBar.hpp"
#include "platform/core/engine.hpp"

// Component types of this subsystem and the resets of its class-wide fields.
void registerLevelTypes(eb::Engine& engine) {
    auto& r = engine.types();
    r.add<TimeBar>("TimeBar");
    r.add<CameraFollow>("CameraFollow");
}
