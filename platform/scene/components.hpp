#pragma once
// Every presentation component, by facility (render/, ui/, audio/ and the
// timeline in motion/), and their registration with an engine.
#include "platform/audio/components.hpp"
#include "platform/motion/fade_curve.hpp"
#include "platform/render/components.hpp"
#include "platform/ui/components.hpp"

namespace eb {

class Engine;

// Registers the presentation types and the presentation system.
void registerPresentTypes(Engine& engine);

} // namespace eb
