#pragma once
// How far the player has got: the furthest level reached, which opens the
// level select and the other worlds' menus.
#include <string_view>

namespace progress {
// The furthest level number reached; level 1 is always open.
int levelReached();
bool levelOpen(int number);
// A world is open once its first level is.
bool worldOpen(int world);
// Raises the furthest level to what `scene` leads to: a level, the final
// boss, or a world's intro (which opens that world's first level).
void reach(std::string_view scene);
} // namespace progress
