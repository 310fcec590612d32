/*
 * Registers the platform's types first and then those of each game subsystem, so a new subsystem
 * needs its own call here.
 */
#include "game/register.hpp"

#include "platform/core/engine.hpp"
#include "platform/register.hpp"

void registerGameTypes(eb::Engine& engine) {
    eb::registerPlatformTypes(engine);
    registerCoreTypes(engine);
    registerPlayerTypes(engine);
    registerHazardsTypes(engine);
    registerLevelTypes(engine);
    registerFlowTypes(engine);
    registerShopTypes(engine);
    registerFeedbackTypes(engine);
    registerAudioTypes(engine);
    registerServicesTypes(engine);
}
