#include "game/register.hpp"

#include "game/audio/SettingsMenu.hpp"
#include "game/audio/WorldMusic.hpp"
#include "platform/core/engine.hpp"

// Component types of this subsystem (their class-wide fields are declared in reflect()).
void registerAudioTypes(eb::Engine& engine) {
    auto& r = engine.types();
    r.add<AudioLevelName>("AudioLevelName");
    r.add<AudioManage>("AudioManage");
    r.add<MusicManager>("MusicManager");
    r.add<DestroyMusicPrefab>("DestroyMusicPrefab");
    r.add<DoNotDestroyOLoad>("DoNotDestroyOLoad");
    r.add<SettingsMenu>("SettingsMenu");
}
