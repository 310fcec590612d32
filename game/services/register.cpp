#include "game/register.hpp"

#include "platform/core/engine.hpp"

// Component types of this subsystem.
void registerServicesTypes(eb::Engine& engine) {
    auto& r = engine.types();
    (void)r;
}
