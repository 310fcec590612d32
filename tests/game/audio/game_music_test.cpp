// The game's own scenes and music: one keeper plays on through a world and
// changes at the next; the boss and the credits have their tracks.
#include "game/audio/WorldMusic.hpp"
#include "platform/present/scene/components.hpp"
#include "tests/support/harness.hpp"

#include <gtest/gtest.h>

#include <memory>

using ebtest::Harness;

namespace {

class GameMusic : public ::testing::Test {
protected:
    void SetUp() override { h = std::make_unique<Harness>(ebtest::ContentFolder::game()); }
    void go(const char* scene) {
        h->engine().loadScene(scene);
        for (int i = 0; i < 30; ++i)
            h->engine().frame(1.0f / 60);
        ASSERT_EQ(h->engine().sceneName(), scene) << h->errors();
    }
    eb::AudioSource* music() const {
        auto* keeper = h->engine().findObjectOfType<AudioManage>();
        return keeper ? keeper->source.get() : nullptr;
    }
    std::unique_ptr<Harness> h;
};

} // namespace

TEST_F(GameMusic, OneTrackPlaysOnThroughAWorldAndChangesAtTheNext) {
    ASSERT_TRUE(h->engine().loadSceneNow("Start")) << h->errors();
    h->frames(30);
    go("MainMenuW1");
    eb::AudioSource* source = music();
    ASSERT_TRUE(source && source->isPlaying());
    ASSERT_EQ(source->played_.back(), "Music/World1.ogg");
    const std::size_t starts = source->played_.size();
    double position = source->time();
    for (const char* next : {"Level 1", "Level 2", "Store", "MainMenuW1", "WORLD 1 LEVELS"}) {
        go(next);
        ASSERT_EQ(music(), source) << next;
        EXPECT_EQ(source->played_.size(), starts) << next << " restarted the music";
        EXPECT_GT(source->time(), position) << next;
        position = source->time();
    }
    go("World 2 Intro");
    EXPECT_EQ(source->played_.back(), "Music/World2.ogg");
    EXPECT_LT(source->time(), position);
    go("Level 40 Anim");
    EXPECT_EQ(source->played_.back(), "Music/BossBattle.ogg");
    go("EndCredits");
    EXPECT_EQ(source->played_.back(), "Music/Intro.ogg");
    EXPECT_EQ(h->engine().findObjectsOfType<AudioManage>().size(), 1u);
    EXPECT_EQ(h->errors(), "");
}
