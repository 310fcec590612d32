#pragma once
// The one place every component type of the game and the platform is
// registered, and every class-wide field is enrolled for reset.
namespace eb {
class Engine;
}

void registerGameTypes(eb::Engine& engine);
