#include "game/register.hpp"

#include "game/player/PlayerController.hpp"
#include "platform/core/engine.hpp"

// Component types of this subsystem; it has no class-wide fields to reset.
void registerPlayerTypes(eb::Engine& engine) {
    auto& types = engine.types();
    types.add<PlayerController>("PlayerController");
    types.add<NewJump>("NewJump");
    types.add<BallBounce>("BallBounce");
}
