#include "game/register.hpp"

#include "platform/core/engine.hpp"

// Component types of this subsystem.
void registerFeedbackTypes(eb::Engine& engine) {
    auto& r = engine.types();
    (void)r;
}
