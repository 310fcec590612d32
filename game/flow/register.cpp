#include "game/register.hpp"

#include "platform/core/engine.hpp"
#include "platform/core/statics.hpp"

// Component types of this subsystem and the resets of its class-wide fields.
void registerFlowTypes(eb::Engine& engine) {
    (void)engine;
}
