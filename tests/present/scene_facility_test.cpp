// The presentation system's facilities in scenes: camera shake on the main
// camera, the X-scale tween, timelines, particle emitters and sound.
#include "platform/motion/timeline.hpp"
#include "platform/scene/facilities.hpp"
#include "tests/present/scene_fixture.hpp"
#include "tests/present/wav.hpp"

namespace ebtest {
using namespace eb;
namespace {

Json cameraAt(Vec3 p) {
    return {{"name", "Main Camera"}, {"position", {p.x, p.y, p.z}}, {"components", {{{"type", "Camera"}}}}};
}

TEST_F(PresentScene, ShakesMoveTheDrawnCameraAddUpAndComeToRest) {
    load({cameraAt({1, 2, 3})});
    SceneObject* cam = h.find("Main Camera");
    cameraShake().shakeOnce(2, 10, 0.1f, 0.4f);
    // The first shake ends by itself; this one lasts until stop() is given the handle. Both run
    // together and count as active.
    auto sustained = cameraShake().startShake(1, 5, 0.1f);
    EXPECT_EQ(system().shaker().active(), 2u);
    float largest = 0;
    for (int i = 0; i < 30; ++i) {
        h.frames(1);
        // An oscillating offset can pass near zero in any one frame, so the largest over 30 frames
        // is kept.
        largest = std::max(largest, (drawn().camera.position - cam->position()).length());
    }
    EXPECT_GT(largest, 0.05f);
    cameraShake().stop(sustained, 0.2f);
    // Long enough for the 0.2 s fade of the stopped shake and for the rest of the single one.
    h.seconds(1.0f);
    EXPECT_EQ(system().shaker().active(), 0u);
    DrawList d = drawn();
    // Compared exactly: a finished shake must leave no remainder in the drawn position.
    EXPECT_EQ(d.camera.position, (Vec3{1, 2, 3}));
    EXPECT_EQ(cam->position(), (Vec3{1, 2, 3})) << "the shake never moves the camera object itself";
}

TEST_F(PresentScene, ScaleTweenReachesItsValueOnGameTimeAndANewOneReplacesIt) {
    load({{{"name", "Bar"}, {"scale", {1, 2, 1}}}});
    SceneObject* bar = h.find("Bar");
    tweenScaleX(bar, 3, 0.5f);
    // Halfway from 1 to 3 is 2; the range of 1.5 to 2.5 allows for easing and for the frame step.
    h.seconds(0.25f);
    EXPECT_GT(bar->localScale().x, 1.5f);
    EXPECT_LT(bar->localScale().x, 2.5f);
    tweenScaleX(bar, 0.5f, 0.25f); // from where it is, to the new value
    // Frames go on but game time stands still. A tween on real time would be finished after 30
    // frames and x would be 0.5.
    h.engine().time().timeScale = 0;
    h.frames(30);
    EXPECT_GT(bar->localScale().x, 1.5f) << "paused";
    h.engine().time().timeScale = 1;
    h.seconds(0.5f);
    // Had the replaced tween kept running, it would have pulled x on towards 3.
    EXPECT_FLOAT_EQ(bar->localScale().x, 0.5f);
    EXPECT_EQ(bar->localScale().y, 2.0f);
    tweenScaleX(bar, 4, 0);
    EXPECT_EQ(bar->localScale().x, 4.0f) << "no time sets it at once";
    tweenScaleX(bar, 1, 1);
    // Destroyed while its one-second tween is running. The tween must drop out without touching
    // the object, and not linger in the count.
    h.engine().destroy(bar);
    h.seconds(1.5f); // a tween whose object went ends quietly
    EXPECT_EQ(system().tweens().count(), 0u);
}

// Puts the given timeline on a Director object among the objects its tracks aim at. Boss starts
// inactive, so that switching it on can be observed. The parameter is a copy, so adding the type
// leaves the caller's Json alone.
Json timelineScene(Json timeline) {
    timeline["type"] = "Timeline";
    return Json::array(
        {{{"name", "Logo"}, {"position", {0, 0, 0}}},
         {{"name", "Boss"}, {"active", false}},
         canvas("UI", {{{"name", "Title"},
                        {"components", {centred({0, 0}, {10, 10}), {{"type", "Text"}, {"text", "Hi"}}}}}}),
         {{"name", "Director"}, {"components", {timeline}}}});
}

// A one-second timeline that uses both ways to write a key, a time and value pair and an object
// with named fields. Its events are listed out of time order on purpose of coverage: the one at 1
// s comes before the one at 0.25 s.
Json introTimeline() {
    return {
        {"tracks",
         {{{"target", "/Logo"}, {"property", "position"}, {"keys", {{0, {0, 0, 0}}, {1, {10, 0, 0}}}}},
          {{"target", "/Logo"},
           {"property", "scale"},
           {"ease", "outQuad"},
           {"keys", {{{"time", 0}, {"value", {0, 0, 0}}}, {{"time", 0.5}, {"value", {1, 1, 1}}}}}},
          {{"target", "/Boss"}, {"property", "active"}, {"keys", {{0.5, true}}}},
          {{"target", "/UI/Title"}, {"property", "color"}, {"keys", {{0, "#ffffff00"}, {1, "#ffffff"}}}}}},
        {"events",
         {{{"time", 1}, {"target", "/Recorder"}, {"component", "Recorder"}, {"op", "Say"}, {"arg", "done"}},
          {{"time", 0.25}, {"target", "/Recorder"}, {"component", "Recorder"}, {"op", "Hit"}}}}};
}

TEST_F(PresentScene, TimelineAnimatesItsTracksAndEndsWithItsEvent) {
    load(timelineScene(introTimeline()));
    auto* tl = h.get<Timeline>("Director");
    SceneObject* logo = h.find("Logo");
    EXPECT_TRUE(tl->playing());
    EXPECT_FLOAT_EQ(tl->length(), 1.0f);
    h.seconds(0.5f);
    // Half of the way from 0 to 10. One frame at 60 per second moves it 0.17, hence the tolerance.
    EXPECT_NEAR(logo->localPosition().x, 5, 0.2f);
    // The scale track ended at 0.5 s and holds its last key while the others go on.
    EXPECT_NEAR(logo->localScale().x, 1, 1e-4f);
    EXPECT_TRUE(h.engine().findByName("Boss")) << "switched on at 0.5 s";
    // Only the 0.25 s event is due by now; the one at 1 s must not have fired early.
    EXPECT_EQ(rec().hits, 1);
    EXPECT_TRUE(rec().said.empty());
    h.seconds(0.6f);
    EXPECT_FALSE(tl->playing());
    // Exactly 10: the end applies the last key itself, not the value of the last frame before it.
    EXPECT_EQ(logo->localPosition().x, 10.0f);
    EXPECT_EQ(h.get<Text>("Title")->color, (Color{1, 1, 1, 1}));
    EXPECT_EQ(rec().said, (std::vector<std::string>{"done"}));
    h.seconds(1.0f);
    EXPECT_EQ(rec().hits, 1) << "events fire once";
}

// Any numeric field a component declares animates, in the form content gives it.
TEST_F(PresentScene, TimelineAnimatesDeclaredFields) {
    Json objects = timelineScene(
        {{"tracks",
          {{{"target", "/Sun"}, {"component", "Light"}, {"field", "intensity"}, {"keys", {{0, 0}, {1, 2}}}},
           {{"target", "/Main Camera"},
            {"component", "Camera"},
            {"field", "background"},
            {"keys", {{0, "#000000"}, {1, "#ff0000"}}}},
           {{"target", "/UI"}, {"component", "Canvas"}, {"field", "order"}, {"keys", {{0, 0}, {1, 3}}}}}}});
    // Tracks are matched to objects by path, so the light and the camera they name must be in the
    // scene before it loads.
    objects.push_back({{"name", "Sun"}, {"components", {{{"type", "Light"}}}}});
    objects.push_back(cameraAt({0, 0, 0}));
    load(objects);
    h.seconds(0.5f);
    EXPECT_NEAR(h.get<Light>("Sun")->intensity, 1, 0.05f);
    EXPECT_NEAR(h.get<Camera>("Main Camera")->background.r, 0.5f, 0.03f);
    // Colours written without an alpha part are opaque, so alpha stays 1 throughout.
    EXPECT_EQ(h.get<Camera>("Main Camera")->background.a, 1.0f);
    // Halfway from 0 to 3 is 1.5, which becomes 2; cutting off the fraction would give 1.
    EXPECT_EQ(h.get<Canvas>("UI")->order, 2) << "a whole-number field is rounded";
    h.seconds(0.6f);
    EXPECT_EQ(h.get<Light>("Sun")->intensity, 2.0f);
    EXPECT_EQ(h.get<Canvas>("UI")->order, 3);
}

TEST_F(PresentScene, LoopingFastTimelineFiresEachRound) {
    Json t = introTimeline();
    t["loop"] = true;
    t["speed"] = 2;
    load(timelineScene(t));
    // At double speed a round takes 0.5 s. The extra 0.01 s carries the clock past the fourth end,
    // yet stays short of the fifth round's first event, due 0.125 s into it.
    h.seconds(2.01f); // four rounds
    EXPECT_EQ(rec().hits, 4);
    EXPECT_EQ(rec().said.size(), 4u);
}

TEST_F(PresentScene, BadTimelineContentNamesThePlace) {
    struct Case {
        Json track;
        const char* says;
    };
    // Logo has no components at all, so the declared component type alone must be enough to name a
    // wrong field or value. The last case mixes the two ways of naming what to animate, a property
    // or a component's field.
    const Case cases[] = {
        {{{"target", "/Logo"}, {"property", "colour"}, {"keys", {{0, {0, 0, 0}}}}},
         "unknown property \"colour\""},
        {{{"target", "/Logo"}, {"property", "scale"}, {"ease", "wobbly"}, {"keys", {{0, {1, 1, 1}}}}},
         "unknown ease"},
        {{{"target", "/Logo"}, {"property", "active"}, {"keys", {{0, 1}}}}, "expected true or false"},
        {{{"target", "/Nobody"}, {"property", "scale"}, {"keys", {{0, {1, 1, 1}}}}}, "Nobody"},
        {{{"target", "/Logo"}, {"property", "scale"}, {"keys", {{-1, {1, 1, 1}}}}}, "negative"},
        {{{"target", "/Logo"}, {"component", "Lamp"}, {"field", "intensity"}, {"keys", {{0, 1}}}},
         "unknown component type \"Lamp\""},
        {{{"target", "/Logo"}, {"component", "Light"}, {"field", "power"}, {"keys", {{0, 1}}}},
         "Light has no field \"power\""},
        {{{"target", "/Logo"}, {"component", "Text"}, {"field", "text"}, {"keys", {{0, "a"}}}},
         "Text.text is not a number"},
        {{{"target", "/Logo"}, {"component", "Light"}, {"field", "color"}, {"keys", {{0, 1}}}},
         "expected a colour"},
        {{{"target", "/Logo"},
          {"property", "scale"},
          {"component", "Light"},
          {"field", "color"},
          {"keys", {}}},
         "not both"},
    };
    for (const Case& c : cases) {
        Json objects = timelineScene({{"tracks", {c.track}}});
        objects.push_back(recorder());
        EXPECT_FALSE(h.load({{"objects", objects}}, "Bad")) << c.says;
        std::string log = h.logText();
        EXPECT_NE(log.find(c.says), std::string::npos) << log;
        // The message must also give the place within the content, not just the reason.
        EXPECT_NE(log.find("tracks"), std::string::npos) << log;
    }
}

// Without looping, emission ends by 0.2 s and the last particle by 0.2 + 0.5 = 0.7 s, which the
// waits in the tests rely on.
Json emitter(const std::string& preset, bool loop, int burst, float rate) {
    return {{"type", "ParticleEmitter"}, {"preset", preset}, {"loop", loop}, {"burst", burst}, {"rate", rate},
            {"lifetime", 0.5},           {"duration", 0.2}};
}

TEST_F(PresentScene, EmittersBurstFollowTheirObjectAndStopDrawingWhenOff) {
    load({{{"name", "Boom"}, {"components", {emitter("explosion", false, 40, 0)}}},
          {{"name", "Torch"}, {"position", {50, 0, 0}}, {"components", {emitter("fire", true, 0, 60)}}}});
    h.frames(2);
    auto* boom = h.get<ParticleEmitter>("Boom");
    SceneObject* torch = h.find("Torch");
    EXPECT_TRUE(boom->playing());
    EXPECT_GE(drawn().particles.size(), 40u);
    // Particles live 0.5 s, so after the one-second wait those born at x 50 are gone, as are the
    // burst's at the origin. What remains must have been born at 80.
    torch->setPosition({80, 0, 0});
    h.seconds(1.0f);
    EXPECT_FALSE(boom->playing()) << "a burst that ran its course reads as stopped";
    DrawList d = drawn();
    ASSERT_FALSE(d.particles.empty());
    for (const Particle& p : d.particles)
        EXPECT_NEAR(p.position.x, 80, 3) << "near the torch where it is now";
    torch->setActive(false);
    h.frames(1);
    // Checked after a single frame: particles of an inactive object vanish at once instead of
    // living out their time.
    EXPECT_TRUE(drawn().particles.empty());
    boom->play();
    h.frames(1);
    EXPECT_FALSE(drawn().particles.empty()) << "plays again";
}

TEST_F(PresentScene, AFirstBurstLeavesFromWhereItsEmitterIs) {
    load({{{"name", "Far"}, {"position", {30, 5, 0}}, {"components", {emitter("explosion", false, 40, 0)}}}});
    // One frame only, so the burst must already use the object's placed position; the 1.5 allowed
    // is for the spread within that frame.
    h.frames(1);
    DrawList d = drawn();
    ASSERT_FALSE(d.particles.empty());
    for (const Particle& p : d.particles)
        EXPECT_NEAR(p.position.x, 30, 1.5) << "not from the origin";
}

// ---- Sound ----

// Looping music that starts with the scene.
Json music() {
    return {{"name", "Music"},
            {"components",
             {{{"type", "AudioSource"},
               {"clip", "Sounds/music.wav"},
               {"loop", true},
               {"playOnAwake", true},
               {"output", "music"}}}}};
}

class PresentSound : public PresentScene {
protected:
    // Writes the clips and the mixer in the constructor, which runs before SetUp and the test
    // body, so they exist before any scene loads. The music lasts 1 s and the hit 0.2 s, which the
    // timing below depends on.
    PresentSound() {
        writeWav(h.contentDir() / "Sounds" / "music.wav", 1.0f);
        writeWav(h.contentDir() / "Sounds" / "hit.wav", 0.2f);
        h.writeFile("mixers/main.json", R"({"parameters": [
            {"name": "MusicVolume", "group": "music", "dB": 0},
            {"name": "EffectsLevel", "group": "fx", "dB": -6},
            {"name": "Voices", "group": "voice"}]})");
    }
};

TEST_F(PresentSound, SourcesPlayIntoTheirGroupOneShotsOverAndClipsEnd) {
    load(
        {music(), {{"name", "Fx"}, {"components", {{{"type", "AudioSource"}, {"clip", "Sounds/hit.wav"}}}}}});
    // From here on this local name hides the music() helper, which the load above still needed.
    auto* music = h.get<AudioSource>("Music");
    auto* fx = h.get<AudioSource>("Fx");
    EXPECT_TRUE(music->isPlaying());
    fx->play();
    music->playOneShot(fx->clip);
    h.seconds(0.5f);
    EXPECT_TRUE(music->isPlaying()) << "the loop goes on under the one-shot";
    EXPECT_FALSE(fx->isPlaying()) << "a 0.2 s clip is over";
    // The source records its one-shots beside its own clip, in the order they started.
    EXPECT_EQ(music->played_, (std::vector<std::string>{"Sounds/music.wav", "Sounds/hit.wav"}));
    const auto& played = system().audio().played();
    // The music at load, then the source's own play, then the one-shot.
    ASSERT_EQ(played.size(), 3u);
    EXPECT_EQ(played[0].group, AudioGroup::Music);
    EXPECT_TRUE(played[0].loop);
    EXPECT_EQ(played[1].group, AudioGroup::Fx);
    EXPECT_TRUE(played[2].oneShot);
    // Both plays of the 0.2 s clip have ended, so only the loop still holds a voice.
    EXPECT_EQ(system().audio().voices(), 1u);
    h.engine().destroy(h.find("Music"));
    h.frames(1);
    EXPECT_EQ(system().audio().voices(), 0u) << "its sounds stop when it goes";
}

TEST_F(PresentSound, MixerParametersSetTheirGroupsAtOnce) {
    load({music()});
    std::string err;
    auto mixer = h.engine().assets().get<AudioMixer>("mixers/main.json", err);
    ASSERT_TRUE(mixer) << err;
    AudioSystem& audio = system().audio();
    EXPECT_EQ(audio.groupLevelDb(AudioGroup::Fx), -6.0f) << "the file's levels apply";
    EXPECT_TRUE(mixer->setFloat("MusicVolume", -80));
    EXPECT_EQ(audio.groupLevelDb(AudioGroup::Music), -80.0f);
    // -80 dB is a factor of 0.0001, yet exactly 0 is expected: this level counts as silence. The
    // voice was already playing, so the change must reach it without a restart.
    EXPECT_EQ(h.get<AudioSource>("Music")->player_->outputVolume(), 0.0f) << "the playing music went quiet";
    EXPECT_TRUE(mixer->setFloat("Voices", -20));
    EXPECT_EQ(audio.groupLevelDb(AudioGroup::Voice), -20.0f);
    // Changing one group leaves the others at their levels.
    EXPECT_EQ(audio.groupLevelDb(AudioGroup::Fx), -6.0f);
    float dB = 0;
    EXPECT_TRUE(mixer->getFloat("Voices", dB));
    EXPECT_EQ(dB, -20.0f);
    EXPECT_FALSE(mixer->setFloat("Nope", 0));
    EXPECT_EQ(h.logCount("Mixer mixers/main.json has no parameter \"Nope\""), 1);

    h.writeFile("mixers/bad.json", R"({"parameters": [{"name": "X", "group": "drums"}]})");
    EXPECT_FALSE(h.engine().assets().get<AudioMixer>("mixers/bad.json", err));
    // The error names the file, the entry's index and the unknown group, so that the author of the
    // content can find it.
    EXPECT_NE(err.find("mixers/bad.json: parameters[0]: unknown group \"drums\""), std::string::npos) << err;
}

} // namespace
} // namespace ebtest
