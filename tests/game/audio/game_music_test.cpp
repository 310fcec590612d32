// The game's own scenes and music: one keeper plays on through a world and
// changes at the next; the boss and the credits have their tracks.
#include "game/audio/WorldMusic.hpp"
#include "platform/scene/components.hpp"
#include "tests/support/harness.hpp"

#include <gtest/gtest.h>

#include <memory>

using ebtest::Harness;

namespace {

class GameMusic : public ::testing::Test {
protected:
    void SetUp() override { h = std::make_unique<Harness>(ebtest::ContentFolder::game()); }
    static constexpr int kFrames = 30;              // in each scene
    static constexpr double kStay = kFrames / 60.0; // seconds
    void go(const char* scene) {
        h->engine().loadScene(scene);
        for (int i = 0; i < kFrames; ++i)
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
    struct Step {
        const char* scene;
        const char* starts; // nullptr: what plays goes on
    };
    const Step walk[] = {
        {"Splash", "Music/Intro.ogg"},
        {"Start", nullptr},
        {"MainMenuW1", "Music/World1.ogg"},
        {"Level 1", nullptr},
        {"Level 2", nullptr},
        {"Store", nullptr},
        {"MainMenuW1", nullptr},
        {"WORLD 1 LEVELS", nullptr},
        // Into world 2 by its menu, not its intro: the first scene of the world changes the track.
        {"MainMenuW2", "Music/World2.ogg"},
        {"Level 11", nullptr},
        {"World 2 Intro", nullptr},
        {"WorldMenuW2", nullptr},
        // Going back keeps the newest world's track.
        {"MainMenuW1", nullptr},
        // A world skipped over: world 3's first scene is its level select.
        {"WORLD 3 LEVELS", "Music/World3.ogg"},
        {"Level 31", "Music/World4.ogg"},
        {"Level 40 Anim", "Music/BossBattle.ogg"},
        {"Level 40 Anim Death Scene", nullptr},
        {"EndCredits", "Music/Intro.ogg"},
        {"Start", nullptr},
        {"EndCredits", "Music/Intro.ogg"},
    };
    std::vector<std::string> started;
    double position = 0;
    for (const Step& step : walk) {
        go(step.scene);
        SCOPED_TRACE(step.scene);
        eb::AudioSource* source = music();
        ASSERT_TRUE(source && source->isPlaying());
        if (step.starts) started.push_back(step.starts);
        EXPECT_EQ(source->played_, started);
        if (step.starts)
            EXPECT_LE(source->time(), kStay) << "not started from its beginning in this scene";
        else
            EXPECT_GT(source->time(), position) << "restarted";
        position = source->time();
        // Nothing else in the scene plays music beside the keeper.
        int playing = 0;
        for (auto* s : h->engine().findObjectsOfType<eb::AudioSource>())
            playing += s->output == "music" && s->isPlaying();
        EXPECT_EQ(playing, 1);
    }
    EXPECT_EQ(h->engine().findObjectsOfType<AudioManage>().size(), 1u);
    EXPECT_EQ(h->errors(), "");
}
