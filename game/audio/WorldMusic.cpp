/*
 * Chooses music from scene names, along two separate paths that meet in the preferences.
 * AudioLevelName stores its scene's name and sets the NewLevelll flag to 0; the AudioManage that
 * survives loads polls that flag, starts the track for the scene's group and sets it to 1.
 * MusicManager instead reads the current level once in awake(), and its start() swaps the previous
 * world's music object for a new copy. The two guards at the end keep a second live copy of their
 * object from staying.
 */
#include "game/audio/WorldMusic.hpp"

#include "game/core/names.hpp"
#include "platform/core/log.hpp"

#include <algorithm>

namespace worldmusic {
namespace {
bool oneOf(std::string_view s, std::initializer_list<std::string_view> names) {
    return std::find(names.begin(), names.end(), s) != names.end();
}
} // namespace

// Returns 1 to 4 for the worlds, 5 for the final boss, 6 for the credits and 0 for a scene without
// a group, which leaves the current track playing.
int keeperGroup(std::string_view scene) {
    if (int w = scenes::worldOfLevel(scene)) return w;
    for (int w = 1; w <= 4; ++w) {
        // Worlds count from 1 but the name tables from 0, so world 2 looks at index 1.
        auto i = static_cast<std::size_t>(w - 1);
        // World 1's intro animation is not part of its group: the menu before it already started the music.
        bool intro = w > 1 && scene == scenes::Intro[i];
        if (scene == scenes::MainMenu[i] || scene == scenes::LevelSelect[i] ||
            scene == scenes::WorldMenu[i] || intro)
            return w;
    }
    if (oneOf(scene, {scenes::FinalBoss, scenes::FinalBossDeath})) return 5;
    if (scene == scenes::EndCredits) return 6;
    return 0;
}

// Differs from keeperGroup(): menus are not looked up, world 1's intro counts as world 1, and the
// final boss belongs to world 4.
int spawnerWorld(std::string_view currentLevel) {
    if (int w = scenes::worldOfLevel(currentLevel)) return w;
    for (int w = 1; w <= 4; ++w)
        if (currentLevel == scenes::Intro[static_cast<std::size_t>(w - 1)]) return w;
    if (currentLevel == scenes::FinalBoss) return 4;
    return 0;
}
} // namespace worldmusic

namespace {
// A guard's slot counts as empty once its object is gone or on its way out
// this frame: the next world's copy must not lose to the copy it replaces.
template <class T> bool holdsLive(const eb::Ref<T>& slot) {
    T* p = slot.get();
    return p && !p->object()->pendingRemoval();
}
} // namespace

// ---- AudioLevelName ----

void AudioLevelName::awake() {
    auto& prefs = eb::prefs();
    prefs.setString(keys::GetLevelName, LevelName);
    // 0 announces a new scene. The name is stored first, and both are in place before a manager is
    // spawned below, so its first update() finds them.
    prefs.setInt(keys::NewLevelll, 0);
    if (!eb::engine().findObjectOfType<AudioManage>()) {
        eb::engine().spawn(audioM, object()->position(), object()->rotation());
        eb::log::info("Spawned New Audio Manager");
    }
}

void AudioLevelName::reflect(eb::TypeBuilder<AudioLevelName>& t) {
    t.field("LevelName", &AudioLevelName::LevelName).field("audioM", &AudioLevelName::audioM);
}

// ---- AudioManage ----

void AudioManage::awake() {
    // The first manager takes the slot and is kept across loads; a later one removes its own
    // object.
    if (instance) {
        eb::engine().destroy(object());
    } else {
        instance = this;
        eb::engine().keepAcrossLoads(object());
    }
    source = get<eb::AudioSource>();
}

void AudioManage::update() {
    // A newcomer that removed itself must not take the announcement from the keeper.
    if (object()->pendingRemoval()) return;
    auto& prefs = eb::prefs();
    getLevelName = prefs.getString(keys::GetLevelName);
    NewLevel = prefs.getInt(keys::NewLevelll);
    if (NewLevel == 0) ChangeMusic();
}

void AudioManage::playFromStart(const eb::AssetRef<eb::AudioClip>& track) {
    if (!source) return;
    source->clip = track;
    source->play();
}

// A counter of 0 lets the track start, and 5 then marks it as started. Moving from one scene of
// world 2 to another finds W2 at 5, so the track plays on without a restart.
void AudioManage::startOnce(int& counter, const eb::AssetRef<eb::AudioClip>& track,
                            const std::string& logLine) {
    if (counter != 0) return;
    playFromStart(track);
    counter = 5;
    // The counter was set just above, so world 2 logs "W2 is: 5".
    eb::log::info(logLine + std::to_string(counter));
}

void AudioManage::ChangeMusic() {
    switch (worldmusic::keeperGroup(getLevelName)) {
    case 1:
        startOnce(W1, World1, "");
        break;
    case 2:
        startOnce(W2, World2, "W2 is: ");
        break;
    case 3:
        startOnce(W3, World3, "W3 is: ");
        break;
    case 4:
        startOnce(W4, World4, "W4 is: ");
        break;
    case 5:
        startOnce(B1, BossBattle, "B1 is: ");
        break;
    case 6:
        // The credits start the intro again every time they are shown.
        playFromStart(Intro);
        break;
    default:
        break;
    }
    // Set for scenes without a group too. If it stayed 0, update() would call this again on the
    // next frame, and the credits would restart their track each time.
    eb::prefs().setInt(keys::NewLevelll, 1);
}

void AudioManage::reflect(eb::TypeBuilder<AudioManage>& t) {
    t.field("Intro", &AudioManage::Intro)
        .field("World1", &AudioManage::World1)
        .field("World2", &AudioManage::World2)
        .field("World3", &AudioManage::World3)
        .field("World4", &AudioManage::World4)
        .field("BossBattle", &AudioManage::BossBattle)
        .field("getLevelName", &AudioManage::getLevelName)
        .field("getLevelName2", &AudioManage::getLevelName2)
        .op("ChangeMusic", &AudioManage::ChangeMusic)
        .classField("instance", &AudioManage::instance);
}

// ---- MusicManager ----

void MusicManager::awake() {
    if (instance)
        eb::engine().destroy(object());
    else
        instance = this;
    // Read here because start() picks the world from this copy.
    loadScene = eb::prefs().getString(keys::CurrentLevel);
}

// The slot is overwritten with the search result, so it ends up empty when no object carries the
// tag.
void MusicManager::removeTagged(std::string_view tag, eb::Ref<eb::SceneObject>& slot) {
    slot = eb::engine().findWithTag(tag);
    if (slot) eb::engine().destroy(slot.get());
}

void MusicManager::spawnCopy(const eb::TemplateRef& prefab) {
    eb::SceneObject* copy = eb::engine().spawn(prefab, object()->position(), eb::Quat{});
    if (!copy) return;
    // The copy answers to the template's own name, not a "(Clone)" variant.
    copy->setName(prefab.name);
    eb::engine().keepAcrossLoads(copy);
}

// Entering world 3 removes the object tagged W2OST, then spawns world 3's copy. World 1 has no
// world before it and removes nothing.
void MusicManager::start() {
    switch (worldmusic::spawnerWorld(loadScene)) {
    case 1:
        spawnCopy(musicPrefab_WORLD1);
        break;
    case 2:
        removeTagged(tags::W1OST, WORLD1OST);
        spawnCopy(musicPrefab_WORLD2);
        break;
    case 3:
        removeTagged(tags::W2OST, WORLD2OST);
        spawnCopy(musicPrefab_WORLD3);
        break;
    case 4:
        removeTagged(tags::W3OST, WORLD3OST);
        spawnCopy(musicPrefab_WORLD4);
        break;
    default:
        break;
    }
}

void MusicManager::reflect(eb::TypeBuilder<MusicManager>& t) {
    t.field("musicPrefab_WORLD1", &MusicManager::musicPrefab_WORLD1)
        .field("musicPrefab_WORLD2", &MusicManager::musicPrefab_WORLD2)
        .field("musicPrefab_WORLD3", &MusicManager::musicPrefab_WORLD3)
        .field("musicPrefab_WORLD4", &MusicManager::musicPrefab_WORLD4)
        .classField("instance", &MusicManager::instance);
}

// ---- Guards ----

void DestroyMusicPrefab::awake() {
    // Does not ask to be kept across loads itself; spawnCopy() does that for the copies it makes.
    if (holdsLive(instance))
        eb::engine().destroy(object());
    else
        instance = this;
}

void DoNotDestroyOLoad::awake() {
    // If the old holder is already pending removal, the newcomer takes the slot and stays, so the
    // two do not both vanish.
    if (holdsLive(instance)) {
        eb::engine().destroy(object());
    } else {
        instance = this;
        eb::engine().keepAcrossLoads(object());
    }
}
