/*
 * Registers the built-in component types with an engine, physics first and then presentation.
 */
#include "platform/register.hpp"

#include "platform/core/engine.hpp"
#include "platform/physics/physics.hpp"
#include "platform/scene/components.hpp"

namespace eb {
void registerPlatformTypes(Engine& engine) {
    registerPhysicsTypes(engine);
    registerPresentTypes(engine);
}
} // namespace eb
