/*
 * Adds the flow components to the engine's type registry, each under a string equal to its class
 * name. One header may supply several: Pause, PauseKey and Retry share one, and the six menu
 * pieces share another.
 */
#include "game/register.hpp"

#include "game/flow/Dialogue.hpp"
#include "game/flow/FirstSave.hpp"
#include "game/flow/LevelComplete.hpp"
#include "game/flow/LoadAfterTime.hpp"
#include "game/flow/LoadLevelMenu.hpp"
#include "game/flow/LoadScenes.hpp"
#include "game/flow/MenuKeys.hpp"
#include "game/flow/Menus.hpp"
#include "game/flow/Pause.hpp"
#include "game/flow/SceneFader.hpp"
#include "game/flow/Unlocks.hpp"
#include "platform/core/engine.hpp"

// Component types of this subsystem; it has no class-wide fields.
void registerFlowTypes(eb::Engine& engine) {
    // Held by reference, so the additions land in the engine's own registry. A new component of
    // this subsystem needs a line here as well as its header above.
    auto& r = engine.types();
    r.add<LoadScenes>("LoadScenes");
    r.add<LoadAfterTime>("LoadAfterTime");
    r.add<LoadLevelMenu>("LoadLevelMenu");
    r.add<SceneFader>("SceneFader");
    r.add<Retry>("Retry");
    r.add<Pause>("Pause");
    r.add<PauseKey>("PauseKey");
    r.add<MenuKeys>("MenuKeys");
    r.add<LevelComplete>("LevelComplete");
    r.add<SetLevelButton0>("SetLevelButton0");
    r.add<SetLevelButtonPref>("SetLevelButtonPref");
    r.add<SetButtonActive>("SetButtonActive");
    r.add<FirstSave>("FirstSave");
    r.add<IntroSave>("IntroSave");
    r.add<Dialogue>("Dialogue");
    r.add<LevelButton>("LevelButton");
    r.add<WorldGate>("WorldGate");
    r.add<BackKey>("BackKey");
    r.add<GemBalance>("GemBalance");
    r.add<ShowPanel>("ShowPanel");
    r.add<WorldProgress>("WorldProgress");
}
