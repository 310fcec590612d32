#pragma once
// World music: the scene markers, the music keeper that changes track by the
// announced scene name, the spawner of per-world music objects and the two
// single-instance guards used on music objects.
#include "platform/core/engine.hpp"
#include "platform/scene/components.hpp"

#include <string>

// Announces its scene to the music keeper, spawning one if none exists.
class AudioLevelName : public eb::Behaviour {
public:
    std::string LevelName;
    eb::TemplateRef audioM;

    void awake() override;
    // Kept for content that binds it; it does nothing.
    void start() override {}
    static void reflect(eb::TypeBuilder<AudioLevelName>& t);
};

// The music keeper: one for the whole run, changing track when a scene of
// another world is announced.
class AudioManage : public eb::Behaviour {
public:
    eb::Ref<eb::AudioSource> source;
    std::string getLevelName;
    std::string getLevelName2;
    eb::AssetRef<eb::AudioClip> Intro, World1, World2, World3, World4, BossBattle;
    static inline eb::Ref<AudioManage> instance;
    int NewLevel = 0;

    void awake() override;
    void update() override;
    void ChangeMusic();
    static void reflect(eb::TypeBuilder<AudioManage>& t);

private:
    // Starts `track` once per keeper; later announcements of its group leave the music alone.
    void startOnce(int& counter, const eb::AssetRef<eb::AudioClip>& track, const std::string& logLine);
    void playFromStart(const eb::AssetRef<eb::AudioClip>& track);
    int W1 = 0, W2 = 0, W3 = 0, W4 = 0, B1 = 0;
    [[maybe_unused]] int I1 = 0; // kept with the others, though nothing counts it
};

// Spawns the music object of the current level's world and removes the
// previous world's by its tag.
class MusicManager : public eb::Behaviour {
public:
    eb::TemplateRef musicPrefab_WORLD1, musicPrefab_WORLD2, musicPrefab_WORLD3, musicPrefab_WORLD4;
    std::string loadScene;
    eb::Ref<eb::SceneObject> WORLD1OST, WORLD2OST, WORLD3OST;
    static inline eb::Ref<MusicManager> instance;

    void awake() override;
    void start() override;
    static void reflect(eb::TypeBuilder<MusicManager>& t);

private:
    void removeTagged(std::string_view tag, eb::Ref<eb::SceneObject>& slot);
    void spawnCopy(const eb::TemplateRef& prefab);
};

// The first one registers; later ones remove themselves while it lives.
class DestroyMusicPrefab : public eb::Behaviour {
public:
    static inline eb::Ref<DestroyMusicPrefab> instance;
    void awake() override;
    static void reflect(eb::TypeBuilder<DestroyMusicPrefab>& t) {
        t.classField("instance", &DestroyMusicPrefab::instance);
    }
};

// The same guard, and the one that registers is kept across scene loads.
class DoNotDestroyOLoad : public eb::Behaviour {
public:
    static inline eb::Ref<DoNotDestroyOLoad> instance;
    void awake() override;
    static void reflect(eb::TypeBuilder<DoNotDestroyOLoad>& t) {
        t.classField("instance", &DoNotDestroyOLoad::instance);
    }
};

namespace worldmusic {
// Group of a scene name in the keeper's table: 1..4 the worlds, 5 the boss,
// 6 the credits, 0 none.
int keeperGroup(std::string_view scene);
// World (1..4) whose music object the spawner wants for a current level, 0 none.
int spawnerWorld(std::string_view currentLevel);
} // namespace worldmusic
