#pragma once
// The one place every component type of the game and the platform is
// registered, and every class-wide field is enrolled for reset.
namespace eb {
class Engine;
}

void registerGameTypes(eb::Engine& engine);

// One list per subsystem (game/<subsystem>/register.cpp).
void registerCoreTypes(eb::Engine& engine);
void registerPlayerTypes(eb::Engine& engine);
void registerHazardsTypes(eb::Engine& engine);
void registerLevelTypes(eb::Engine& engine);
void registerFlowTypes(eb::Engine& engine);
void registerShopTypes(eb::Engine& engine);
void registerFeedbackTypes(eb::Engine& engine);
void registerAudioTypes(eb::Engine& engine);
void registerServicesTypes(eb::Engine& engine);
