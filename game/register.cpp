#include "game/register.hpp"

#include "platform/core/engine.hpp"
#include "platform/register.hpp"

// One list per subsystem; each adds its types and its class-wide resets.
void registerGameTypes(eb::Engine& engine) {
    eb::registerPlatformTypes(engine);
}
