#pragma once
// The presentation system: glues the scene's presentation components to the
// backend. Headless it keeps every state (UI clicks, tweens, shakes,
// particles, timelines, sounds) and draws nothing; with a renderer attached it
// draws each frame.
#include "platform/audio/audio.hpp"
#include "platform/core/engine.hpp"
#include "platform/motion/shake.hpp"
#include "platform/motion/tween.hpp"
#include "platform/render/draw_list.hpp"

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

namespace eb {

class FrameRenderer;
struct FrameStats;
class ParticleEmitter;
class Timeline;
class AudioSource;
class Component;

class PresentSystem : public System {
public:
    explicit PresentSystem(Engine& engine);
    ~PresentSystem() override;

    // The system of the running engine; null without one.
    static PresentSystem* current();
    static PresentSystem* of(const Component& c);

    // ---- Windowed runs ----
    // Draws every frame with `renderer` (null: stop drawing). The screen size
    // is the drawable's, in pixels, and is what pointer positions are in.
    void attachRenderer(FrameRenderer* renderer);
    bool drawing() const { return renderer_ != nullptr; }
    void setScreenSize(int width, int height);
    int screenWidth() const { return screenW_; }
    int screenHeight() const { return screenH_; }
    // Opens the sound device (headless runs stay silent with the same state).
    bool startAudio();
    // While the game is suspended.
    void pauseAudio(bool paused);
    // Extra UI drawn over everything (the developer overlay).
    std::function<void(DrawList&)> overlay;
    const FrameStats* lastStats() const { return lastStats_; }
    // Draws only what `fill` puts into an empty list (an advertisement over
    // the suspended game); screenshots then show it too.
    void renderAlone(const std::function<void(DrawList&)>& fill);
    // Unscaled seconds the UI has run (button feedback runs on while paused).
    double uiClock() const { return uiClock_; }

    // ---- Facilities ----
    AudioSystem& audio() { return *audio_; }
    const std::shared_ptr<AudioSystem>& audioShared() const { return audio_; }
    CameraShaker& shaker() { return shaker_; }
    Tweens& tweens() { return tweens_; }
    // Scales an object's X to `value` over `seconds` of game time; a new tween
    // on the same object replaces the running one; no time sets it at once.
    void tweenScaleX(SceneObject* object, float value, float seconds);

    // ---- What would be drawn (headless too) ----
    void buildDrawList(DrawList& out);
    // The list of the last drawn frame.
    const DrawList& drawList() const { return list_; }
    // The clickable widget under a screen point (topmost first), or null.
    Component* widgetAt(Vec2 pointer);

    // ---- Registration by the components ----
    void add(ParticleEmitter* e);
    void remove(ParticleEmitter* e);
    void add(Timeline* t);
    void remove(Timeline* t);
    void add(AudioSource* s);
    void remove(AudioSource* s);

    void onFrameStart() override;
    void onLateFrame(float dt) override;
    void onRender() override;
    // The camera that was shaken went with its scene, and so do its shakes.
    void onSceneLoaded() override { shaker_.stopAll(0); }

private:
    void updateParticles(float dt);
    void updateTimelines(float dt);
    void updateAudio(float dt);

    Engine& engine_;
    FrameRenderer* renderer_ = nullptr;
    const FrameStats* lastStats_ = nullptr;
    int screenW_ = 1280, screenH_ = 720;
    double uiClock_ = 0;
    std::shared_ptr<AudioSystem> audio_;
    bool audioStarted_ = false;
    CameraShaker shaker_;
    Tweens tweens_;
    std::unordered_map<std::uint32_t, Tweens::Id> scaleTweens_; // by object id
    std::vector<ParticleEmitter*> emitters_;
    std::vector<Timeline*> timelines_;
    std::vector<AudioSource*> sources_;
    DrawList list_;
};

} // namespace eb
