// The music keeper's change table, the scene markers, the world music spawner
// and the guards on music objects.
#include "game/audio/WorldMusic.hpp"
#include "game/core/names.hpp"
#include "platform/scene/components.hpp"
#include "tests/present/wav.hpp"
#include "tests/support/harness.hpp"

#include <gtest/gtest.h>

using eb::Json;
using ebtest::Harness;

namespace {

// Each entry is both a field name of AudioManage and a file name under Music. keeperObject and
// writeTracks both loop over this list, so a new slot needs only one more entry here.
const char* const kTracks[] = {"Intro", "World1", "World2", "World3", "World4", "BossBattle"};

// A keeper whose tracks are named after their slots ("Music/World1.wav"...).
Json keeperObject(const std::string& name = "Keeper") {
    Json manage = {{"type", "AudioManage"}};
    for (auto* t : kTracks)
        manage[t] = std::string("Music/") + t + ".wav";
    // The source loops and plays into the music group. It sits beside AudioManage on the same
    // object, and played() reaches it through the keeper's source field.
    return {{"name", name},
            {"components", {{{"type", "AudioSource"}, {"loop", true}, {"output", "music"}}, manage}}};
}

// The position is an unusual one so that a test can tell that the spawned keeper took it from the
// marker. "Keeper" is the template that writeTracks stores, so call that before loading a scene
// with a marker.
Json marker(const std::string& levelName) {
    return {{"name", "Marker"},
            {"position", {1, 2, 3}},
            {"components", {{{"type", "AudioLevelName"}, {"LevelName", levelName}, {"audioM", "Keeper"}}}}};
}

// Five seconds are long enough for a track not to start over during a test. A loop would send
// time() back to the start and upset the checks that compare positions.
void writeTracks(Harness& h) {
    for (auto* t : kTracks)
        ebtest::writeWav(h.contentDir() / "Music" / (std::string(t) + ".wav"), 5.0f);
    h.writeTemplate("Keeper", keeperObject());
}

// Gives null when the scene has no keeper, so callers that need one have to check first.
AudioManage* keeper(Harness& h) {
    return h.engine().findObjectOfType<AudioManage>();
}

// The clips the keeper's source has started, in order.
std::vector<std::string> played(Harness& h) {
    // An absent keeper and a silent one both give an empty list, so an empty result does not prove
    // that a keeper exists.
    auto* k = keeper(h);
    return k && k->source ? k->source->played_ : std::vector<std::string>{};
}

// Does by hand what a marker does on loading: it stores the name, marks it as pending with 0, and
// lets one frame pass for the keeper to handle it. The keeper answers by setting the flag to 1.
void announce(Harness& h, const std::string& name) {
    h.engine().prefs().setString(keys::GetLevelName, name);
    h.engine().prefs().setInt(keys::NewLevelll, 0);
    h.frames(1);
}

} // namespace

TEST(AudioManageTest, ChangeTableStartsEachTrackOnceAndTheCreditsEveryTime) {
    Harness h;
    writeTracks(h);
    ASSERT_TRUE(h.load({{"objects", {keeperObject()}}}));
    struct Step {
        const char* announced;
        const char* starts; // nullptr: the music goes on
        const char* logLine;
    };
    // One keeper goes through all the steps, so their order matters. "Level 5" starts World1, and
    // "Level 6" then starts nothing because that track has already had its turn. "EndCredits" is
    // the exception and starts Intro both times. Moving or adding a row can change what later rows
    // should expect.
    const Step steps[] = {
        {"Level 5", "World1", "5"},
        {"Level 6", nullptr, nullptr},
        {"WORLD 1 LEVELS", nullptr, nullptr},
        {"W1 Intro Anim", nullptr, nullptr},
        {"World 2 Intro", "World2", "W2 is: 5"},
        // Back in world 1 after world 2 has started: world 2's track plays on.
        {"MainMenuW1", nullptr, nullptr},
        {"Level 20", nullptr, nullptr},
        {"WorldMenuW3", "World3", "W3 is: 5"},
        {"Level 31", "World4", "W4 is: 5"},
        {"Level 40 Anim Death Scene", "BossBattle", "B1 is: 5"},
        {"Level 40 Anim", nullptr, nullptr},
        {"EndCredits", "Intro", nullptr},
        {"EndCredits", "Intro", nullptr},
        {"Level 40", nullptr, nullptr},
        {"level 1", nullptr, nullptr},
        {"Store", nullptr, nullptr},
        {"", nullptr, nullptr},
    };
    // Holds the whole history up to the current step. A track started when none was due therefore
    // shows up at once, as does one started twice.
    std::vector<std::string> expected;
    for (const Step& s : steps) {
        // The log keeps growing over the steps, so its size is noted here and only the lines added
        // after it are compared.
        std::size_t lines = eb::log::captured().size();
        announce(h, s.announced);
        if (s.starts) expected.push_back(std::string("Music/") + s.starts + ".wav");
        EXPECT_EQ(played(h), expected) << "after \"" << s.announced << "\"";
        // The flag must be set even when the name starts no music, the empty name included.
        // Otherwise the same announcement would still be pending on the next frame.
        EXPECT_EQ(h.engine().prefs().getInt(keys::NewLevelll), 1) << s.announced;
        std::vector<std::string> said;
        for (std::size_t i = lines; i < eb::log::captured().size(); ++i)
            said.push_back(eb::log::captured()[i].text);
        EXPECT_EQ(said, s.logLine ? std::vector<std::string>{s.logLine} : std::vector<std::string>{})
            << s.announced;
    }
}

TEST(AudioManageTest, HandlesOnlyPendingAnnouncements) {
    Harness h;
    writeTracks(h);
    // A name stored before the game stopped, still pending, is handled once by the next keeper.
    h.engine().prefs().setString(keys::GetLevelName, "Level 12");
    h.engine().prefs().setInt(keys::NewLevelll, 0);
    ASSERT_TRUE(h.load({{"objects", {keeperObject()}}}));
    // One frame would be enough to handle the name. The others show that the track is not started
    // again.
    h.frames(3);
    EXPECT_EQ(played(h), std::vector<std::string>{"Music/World2.wav"});
    EXPECT_EQ(keeper(h)->getLevelName, "Level 12");
    // A name written without raising the flag is not an announcement.
    h.engine().prefs().setString(keys::GetLevelName, "Level 22");
    h.frames(2);
    EXPECT_EQ(played(h).size(), 1u);
    EXPECT_EQ(keeper(h)->NewLevel, 1);
}

TEST(AudioLevelNameTest, MarkerSpawnsOneKeeperThatOutlivesItsSceneAndRefusesNewcomers) {
    Harness h;
    writeTracks(h);
    h.writeScene("MainMenuW1", {{"objects", {marker("MainMenuW1")}}});
    // The next scene also carries a keeper of its own in content.
    h.writeScene("Level 1", {{"objects", {marker("Level 1"), keeperObject("Placed Keeper")}}});
    ASSERT_TRUE(h.loadNamed("MainMenuW1"));
    EXPECT_EQ(h.engine().prefs().getString(keys::GetLevelName), "MainMenuW1");
    // The marker has stored its name and spawned the keeper by the time the load returns, before
    // any explicit frame.
    EXPECT_EQ(h.logCount("Spawned New Audio Manager"), 1);
    AudioManage* first = keeper(h);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->object()->position(), (eb::Vec3{1, 2, 3}));
    EXPECT_TRUE(first->object()->keptAcrossLoads());
    h.frames(2);

    h.engine().loadScene("Level 1");
    // The load waits for the end of the first frame, and the new marker's announcement is handled
    // on the frame after it.
    h.frames(3);
    EXPECT_EQ(h.logCount("Spawned New Audio Manager"), 1);
    EXPECT_EQ(h.engine().findObjectsOfType<AudioManage>().size(), 1u);
    // The same pointer means that the first keeper stayed and the placed one gave way. Had the
    // newcomer won, the music would have begun again from the start.
    EXPECT_EQ(keeper(h), first);
    EXPECT_EQ(AudioManage::instance.get(), first);
    EXPECT_FALSE(h.find("Placed Keeper"));
    // Both scenes belong to world 1, so the second announcement must not start the track a second
    // time.
    EXPECT_EQ(played(h), std::vector<std::string>{"Music/World1.wav"});
}

TEST(AudioManageTest, OneSourcePlaysOnAcrossAWorldAndChangesAtTheNextWorld) {
    Harness h;
    writeTracks(h);
    // Each scene carries a marker with the scene's own name, so loading a scene also announces it.
    for (auto* name : {"MainMenuW1", "Level 1", "Level 2", "World 2 Intro"})
        h.writeScene(name, {{"objects", {marker(name)}}});
    ASSERT_TRUE(h.loadNamed("MainMenuW1"));
    h.frames(10);
    eb::AudioSource* source = keeper(h)->source.get();
    ASSERT_TRUE(source && source->isPlaying());
    // The position has to grow from scene to scene. A restarted clip would fall back near zero,
    // even if its name were the same.
    double position = source->time();
    EXPECT_GT(position, 0);
    for (auto* next : {"Level 1", "Level 2", "MainMenuW1"}) {
        h.engine().loadScene(next);
        h.frames(10);
        // This has to stop the test on failure, because the lines below use the raw pointer, which
        // is good only while the first keeper's source lives.
        ASSERT_EQ(keeper(h)->source.get(), source) << next;
        EXPECT_TRUE(source->isPlaying()) << next;
        EXPECT_GT(source->time(), position) << next;
        position = source->time();
    }
    EXPECT_EQ(source->played_, std::vector<std::string>{"Music/World1.wav"});

    // The scene loads at the end of the frame; its announcement is handled on the next.
    h.engine().loadScene("World 2 Intro");
    h.frames(2);
    EXPECT_EQ(source->played_.back(), "Music/World2.wav");
    // World2 has played for a frame or so, while the old position had built up over four runs of
    // ten frames.
    EXPECT_LT(source->time(), position);
}

namespace {

// The root is called "OST1 root" on purpose. The tests look for "OST1", so they also show that a
// spawned copy takes the name of its template.
Json musicTemplate(const std::string& name, const std::string& tag, const std::string& guard) {
    Json o = {{"name", name + " root"}, {"components", {{{"type", guard}}}}};
    // An empty tag is left out altogether, which gives an object without a tag, as OST4 has.
    if (!tag.empty()) o["tag"] = tag;
    return o;
}

// The loop fills musicPrefab_WORLD1 to musicPrefab_WORLD4 with OST1 to OST4. The spawner's
// position is checked later on the copy it makes.
Json spawnerScene() {
    Json spawner = {{"type", "MusicManager"}};
    for (int w = 1; w <= 4; ++w)
        spawner["musicPrefab_WORLD" + std::to_string(w)] = "OST" + std::to_string(w);
    return {{"objects", {{{"name", "Spawner"}, {"position", {4, 5, 6}}, {"components", {spawner}}}}}};
}

void writeMusicTemplates(Harness& h, const std::string& guard) {
    h.writeTemplate("OST1", musicTemplate("OST1", "W1OST", guard));
    h.writeTemplate("OST2", musicTemplate("OST2", "W2OST", guard));
    h.writeTemplate("OST3", musicTemplate("OST3", "W3OST", guard));
    h.writeTemplate("OST4", musicTemplate("OST4", "", guard));
}

std::vector<std::string> musicObjects(Harness& h) {
    std::vector<std::string> names;
    // Removed objects can still be in the engine's list, so they are skipped. The prefix keeps out
    // the spawners themselves.
    for (auto& o : h.engine().objects())
        if (!o->removed() && o->name().starts_with("OST")) names.push_back(o->name());
    return names;
}

} // namespace

TEST(MusicManagerTest, SpawnsTheCurrentWorldsObjectByTheCurrentLevel) {
    struct Case {
        const char* current; // nullptr: nothing stored
        const char* spawned; // nullptr: nothing
    };
    // The rows sit on the edges between worlds: "Level 10" is still world 1 and "Level 11" is
    // world 2. Names must match exactly, so "level 1" spawns nothing, and "Level 40" spawns
    // nothing while "Level 40 Anim" gives OST4.
    const Case cases[] = {
        {"W1 Intro Anim", "OST1"}, {"Level 1", "OST1"},       {"Level 10", "OST1"},
        {"World 2 Intro", "OST2"}, {"Level 11", "OST2"},      {"Level 20", "OST2"},
        {"World 3 Intro", "OST3"}, {"Level 30", "OST3"},      {"World 4 Intro", "OST4"},
        {"Level 39", "OST4"},      {"Level 40 Anim", "OST4"}, {"Level 40", nullptr},
        {"MainMenuW1", nullptr},   {"EndCredits", nullptr},   {"level 1", nullptr},
        {nullptr, nullptr},
    };
    for (const Case& c : cases) {
        // A new harness for each case, so that no stored level or kept music object carries over
        // from the one before.
        Harness h;
        writeMusicTemplates(h, "DoNotDestroyOLoad");
        if (c.current) h.engine().prefs().setString(keys::CurrentLevel, c.current);
        ASSERT_TRUE(h.load(spawnerScene()));
        h.frames(1);
        auto names = musicObjects(h);
        EXPECT_EQ(names, c.spawned ? std::vector<std::string>{c.spawned} : std::vector<std::string>{})
            << (c.current ? c.current : "(none)");
        if (!c.spawned) continue;
        auto* copy = h.find(c.spawned);
        EXPECT_TRUE(copy->keptAcrossLoads());
        EXPECT_EQ(copy->position(), (eb::Vec3{4, 5, 6}));
    }
}

TEST(MusicManagerTest, WorldObjectSurvivesLoadsInsideItsWorldAndGoesAtTheNext) {
    // DestroyMusicPrefab does not keep its object across loads by itself, as MusicGuardTest shows.
    // In that round the survival has to come from the spawner.
    for (const char* guard : {"DoNotDestroyOLoad", "DestroyMusicPrefab"}) {
        SCOPED_TRACE(guard);
        Harness h;
        writeMusicTemplates(h, guard);
        // All four scenes are the same. Only the stored level decides what their spawner does.
        for (auto* name : {"A", "B", "C", "D"})
            h.writeScene(name, spawnerScene());
        h.engine().prefs().setString(keys::CurrentLevel, "Level 1");
        ASSERT_TRUE(h.loadNamed("A"));
        h.frames(1);
        eb::SceneObject* world1 = h.find("OST1");
        ASSERT_TRUE(world1);

        // Stored before the load, because the new scene's spawner reads it when it starts. "Level
        // 2" is still world 1, so the old object must stay and no second one may remain beside it.
        h.engine().prefs().setString(keys::CurrentLevel, "Level 2");
        h.engine().loadScene("B");
        h.frames(2);
        EXPECT_EQ(musicObjects(h), std::vector<std::string>{"OST1"});
        EXPECT_EQ(h.find("OST1"), world1);

        // The first scene of world 2 removes world 1's object and keeps its own copy.
        h.engine().prefs().setString(keys::CurrentLevel, "Level 12");
        h.engine().loadScene("C");
        h.frames(2);
        EXPECT_EQ(musicObjects(h), std::vector<std::string>{"OST2"});
        EXPECT_EQ(h.get<MusicManager>("Spawner")->WORLD1OST, nullptr); // removed, reads as absent
        eb::SceneObject* world2 = h.find("OST2");

        // The level is still "Level 12", so this load stays inside world 2 and has to leave the
        // same object in place.
        h.engine().loadScene("D");
        h.frames(2);
        EXPECT_EQ(musicObjects(h), std::vector<std::string>{"OST2"});
        EXPECT_EQ(h.find("OST2"), world2);
    }
}

TEST(MusicManagerTest, SecondSpawnerInASceneRemovesItself) {
    Harness h;
    writeMusicTemplates(h, "DoNotDestroyOLoad");
    h.engine().prefs().setString(keys::CurrentLevel, "Level 3");
    Json scene = spawnerScene();
    // A copy, not a reference: renaming it must leave the first spawner's name as it is.
    Json second = scene["objects"][0];
    second["name"] = "Spawner 2";
    scene["objects"].push_back(second);
    ASSERT_TRUE(h.load(scene));
    h.frames(2);
    EXPECT_FALSE(h.find("Spawner 2"));
    EXPECT_EQ(MusicManager::instance.get(), h.get<MusicManager>("Spawner"));
    // Both spawned at their first frame; the guard on the music object kept one.
    EXPECT_EQ(musicObjects(h), std::vector<std::string>{"OST1"});
}

TEST(MusicGuardTest, OnlyDoNotDestroyOLoadKeepsItsObject) {
    Harness h;
    h.writeScene("Next", {{"objects", Json::array()}});
    // Two objects for each guard: the second shows that only one may stay, and the scene change
    // afterwards shows which guard carries its object over.
    ASSERT_TRUE(h.load({{"objects",
                         {{{"name", "Kept"}, {"components", {{{"type", "DoNotDestroyOLoad"}}}}},
                          {{"name", "Kept 2"}, {"components", {{{"type", "DoNotDestroyOLoad"}}}}},
                          {{"name", "Local"}, {"components", {{{"type", "DestroyMusicPrefab"}}}}},
                          {{"name", "Local 2"}, {"components", {{{"type", "DestroyMusicPrefab"}}}}}}}}));
    h.frames(1);
    EXPECT_TRUE(h.find("Kept") && h.find("Local"));
    EXPECT_FALSE(h.find("Kept 2") || h.find("Local 2"));
    h.engine().loadScene("Next");
    h.frames(1);
    EXPECT_TRUE(h.find("Kept"));
    EXPECT_FALSE(h.find("Local"));
    // The unloaded object no longer holds the slot.
    EXPECT_EQ(DestroyMusicPrefab::instance, nullptr);
}
