#include "game/register.hpp"

#include "game/audio/SettingsMenu.hpp"
#include "game/audio/WorldMusic.hpp"
#include "platform/core/engine.hpp"
#include "platform/core/statics.hpp"

// Component types of this subsystem and the resets of its class-wide fields.
void registerAudioTypes(eb::Engine& engine) {
    auto& r = engine.types();
    r.add<AudioLevelName>("AudioLevelName");
    r.add<AudioManage>("AudioManage");
    r.add<MusicManager>("MusicManager");
    r.add<DestroyMusicPrefab>("DestroyMusicPrefab");
    r.add<DoNotDestroyOLoad>("DoNotDestroyOLoad");
    r.add<SettingsMenu>("SettingsMenu");

    eb::Statics::add("AudioManage", [] { AudioManage::instance = nullptr; });
    eb::Statics::add("MusicManager", [] { MusicManager::instance = nullptr; });
    eb::Statics::add("DestroyMusicPrefab", [] { DestroyMusicPrefab::instance = nullptr; });
    eb::Statics::add("DoNotDestroyOLoad", [] { DoNotDestroyOLoad::instance = nullptr; });
}
