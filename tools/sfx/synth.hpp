#pragma once
// Renders a described sound into samples in [-peak, peak].
#include "tools/sfx/sound_desc.hpp"

#include <vector>

namespace eb::sfx {

std::vector<float> render(const Sound& sound);

} // namespace eb::sfx
