#include "game/register.hpp"

#include "game/core/GameManager.hpp"
#include "game/core/LoadData.hpp"
#include "game/core/PlayerSpawn.hpp"
#include "game/core/StarPickup.hpp"
#include "game/core/names.hpp"
#include "platform/core/engine.hpp"

// Component types of this subsystem (their class-wide fields are declared in reflect()).
void registerCoreTypes(eb::Engine& engine) {
    auto& types = engine.types();
    types.add<GameManager>("GameManager");
    types.add<GameplayManager>("GameplayManager");
    types.add<MainMenuManager>("MainMenuManager");
    types.add<StarPickup>("StarPickup");
    types.add<LoadData>("LoadData");
    types.add<PlayerSpawn>("PlayerSpawn");
    types.add<BreakablePoint>("BreakablePoint");

    // The types the game reads its stored keys with, so that a value stored
    // with another type is converted or kept aside rather than read as 0.
    using T = eb::Prefs::Type;
    auto& prefs = engine.prefs();
    for (auto key : {keys::CurrentLevel, keys::GetLevelName})
        prefs.expectType(key, T::String);
    for (auto key : {keys::GemScore, keys::HighScore, keys::FirstRun, keys::NewLevelll, keys::IsVibrationOn,
                     keys::LevelSelectActive, keys::HowToPlay, keys::NoTimes})
        prefs.expectType(key, T::Int);
    for (auto key : {keys::MusicVolume, keys::FXVolume, keys::VoiceVolume})
        prefs.expectType(key, T::Float);
}
