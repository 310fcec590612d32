#include "game/register.hpp"

#include "game/flow/LevelComplete.hpp"
#include "game/flow/LoadAfterTime.hpp"
#include "game/flow/LoadLevelMenu.hpp"
#include "game/flow/LoadScenes.hpp"
#include "game/flow/Pause.hpp"
#include "game/flow/SceneFader.hpp"
#include "platform/core/engine.hpp"

// Component types of this subsystem; it has no class-wide fields.
void registerFlowTypes(eb::Engine& engine) {
    auto& r = engine.types();
    r.add<LoadScenes>("LoadScenes");
    r.add<LoadAfterTime>("LoadAfterTime");
    r.add<LoadLevelMenu>("LoadLevelMenu");
    r.add<SceneFader>("SceneFader");
    r.add<Retry>("Retry");
    r.add<Pause>("Pause");
    r.add<LevelComplete>("LevelComplete");
}
