/*
 * Runs the presentation side of each frame for the components registered with it. The frame start
 * advances the UI clock and offers a press to the widgets; the late step moves tweens, timelines,
 * shakes, particles and sounds; rendering then turns the scene into a draw list and hands it to
 * the renderer, if one is attached. Particle, timeline and audio components are held as plain
 * pointers, so they must be removed from the lists before they die. Clicking and drawing use the
 * same layout call and screen size, so a widget is hit where it is shown.
 */
#include "platform/scene/present_system.hpp"

#include "platform/core/log.hpp"
#include "platform/motion/timeline.hpp"
#include "platform/render/frame_renderer.hpp"
#include "platform/scene/components.hpp"
#include "platform/scene/facilities.hpp"
#include "platform/ui/layout.hpp"

#include <algorithm>

namespace eb {

namespace {

// Adding the same component twice must leave one entry, or it would be advanced twice per frame.
template <class T> void addOnce(std::vector<T*>& list, T* item) {
    if (std::find(list.begin(), list.end(), item) == list.end()) list.push_back(item);
}
template <class T> void removeFrom(std::vector<T*>& list, T* item) {
    std::erase(list, item);
}

// `out` is written only on success, so callers must test the result before using it.
bool meshKind(const std::string& name, MeshKind& out) {
    static const std::pair<const char*, MeshKind> kinds[] = {
        {"box", MeshKind::Box},           {"cube", MeshKind::Box},        {"sphere", MeshKind::Sphere},
        {"cylinder", MeshKind::Cylinder}, {"capsule", MeshKind::Capsule}, {"plane", MeshKind::Plane},
        {"cone", MeshKind::Cone},         {"torus", MeshKind::Torus},     {"surface", MeshKind::Surface}};
    for (auto& [n, k] : kinds)
        if (name == n) {
            out = k;
            return true;
        }
    return false;
}

// Any word not listed here falls back to Lambert.
Shading shadingOf(const std::string& s) {
    if (s == "flat") return Shading::Flat;
    if (s == "unlit") return Shading::Unlit;
    if (s == "lava") return Shading::Lava;
    if (s == "water") return Shading::Water;
    if (s == "acid") return Shading::Acid;
    if (s == "magma") return Shading::Magma;
    return Shading::Lambert;
}

// Alpha is left as it is; only the brightness changes.
Color scaled(Color c, float k) {
    return {c.r * k, c.g * k, c.b * k, c.a};
}

// A preset with the designer's numbers on top; the preset's spread of values
// is kept, scaled so that its largest value is the one given.
EmitterSettings emitterSettings(const ParticleEmitter& e) {
    EmitterSettings s;
    if (e.preset == "fire")
        s = particle_presets::fire();
    else if (e.preset == "confetti")
        s = particle_presets::confetti();
    else if (e.preset == "fireworks")
        s = particle_presets::fireworks();
    else if (e.preset == "splatter")
        s = particle_presets::splatter(e.startColor);
    else if (e.preset == "wind")
        s = particle_presets::wind();
    else
        s = particle_presets::explosion(e.startColor);
    // A preset range of 0.5 to 2 with a top of 1 becomes 0.25 to 1. A top of zero or less gives
    // zero, and a preset whose largest value is not positive has no ratio to keep, so both ends
    // become the top.
    auto fit = [](Range r, float top) {
        if (top <= 0) return Range{0, 0};
        return r.max > 0 ? Range{r.min / r.max * top, top} : Range{top, top};
    };
    s.rate = e.rate;
    s.burst = e.burst;
    s.lifetime = fit(s.lifetime, e.lifetime);
    // Wind is driven by a constant velocity: its direction comes from the preset, its length from
    // the emitter's speed.
    if (e.preset == "wind")
        s.constantVelocity = s.constantVelocity.normalized() * e.speed;
    else
        s.speed = fit(s.speed, e.speed);
    s.size = fit(s.size, e.size);
    // Other colourings keep the preset's own colours; the end colour counts for gradients alone.
    if (s.coloring == ParticleColoring::Gradient) {
        s.startColor = e.startColor;
        s.endColor = e.endColor;
    }
    // Any other word leaves the preset's blend in place.
    if (e.blend == "additive") s.blend = ParticleBlend::Additive;
    if (e.blend == "alpha") s.blend = ParticleBlend::Alpha;
    // Looping is expressed as a duration of 0, so a single run is held to at least 0.01 to stay
    // distinct from it.
    s.duration = e.loop ? 0 : std::max(e.duration, 0.01f);
    if (s.burstInterval > 0 && !e.loop) s.burstInterval = 0;
    return s;
}

} // namespace

PresentSystem::PresentSystem(Engine& engine) : engine_(engine), audio_(std::make_shared<AudioSystem>()) {
    audio_->setRoot(engine.options().contentDir);
}

PresentSystem::~PresentSystem() = default;

PresentSystem* PresentSystem::current() {
    return Engine::exists() ? Engine::current().system<PresentSystem>() : nullptr;
}

// A component not attached to an engine falls back to the running engine's system, which may be
// null too.
PresentSystem* PresentSystem::of(const Component& c) {
    SceneObject* o = c.object();
    Engine* e = o ? o->engine() : nullptr;
    return e ? e->system<PresentSystem>() : current();
}

void PresentSystem::attachRenderer(FrameRenderer* renderer) {
    renderer_ = renderer;
}

void PresentSystem::setScreenSize(int width, int height) {
    // At least one pixel each way, so a minimised window never gives layout or renderer a zero
    // size.
    screenW_ = std::max(width, 1);
    screenH_ = std::max(height, 1);
}

bool PresentSystem::startAudio() {
    // The flag is set before the device is opened, so a failed attempt is not repeated; later
    // calls only report whether there is a device.
    if (audioStarted_) return audio_->hasDevice();
    audioStarted_ = true;
    // Group levels survive the restart; sounds started silently carry on, heard.
    return audio_->init();
}

void PresentSystem::pauseAudio(bool paused) {
    audio_->pause(paused);
}

void PresentSystem::tweenScaleX(SceneObject* object, float value, float seconds) {
    if (!object) return;
    // The old tween is cancelled first, otherwise two would write the same X each frame.
    auto running = scaleTweens_.find(object->id());
    if (running != scaleTweens_.end()) {
        tweens_.cancel(running->second);
        scaleTweens_.erase(running);
    }
    // The object may go before the tween ends, hence the Ref. Reading the scale anew each time
    // keeps Y and Z as others have set them meanwhile.
    auto set = [target = Ref<SceneObject>(object)](float x) {
        if (SceneObject* o = target.get()) {
            Vec3 s = o->localScale();
            s.x = x;
            o->setLocalScale(s);
        }
    };
    // Written as a negation so that a NaN duration also sets the value at once.
    if (!(seconds > 0)) {
        set(value);
        return;
    }
    Ref<SceneObject> target(object);
    std::uint32_t id = object->id();
    // The entry is erased when the tween finishes, so the map holds running tweens only and a
    // later call does not cancel a finished one.
    scaleTweens_[id] = tweens_.to([target] { return target ? target->localScale().x : 0.0f; }, set, value,
                                  seconds, Ease::Linear, [this, id] { scaleTweens_.erase(id); });
}

void PresentSystem::add(ParticleEmitter* e) {
    addOnce(emitters_, e);
}
void PresentSystem::remove(ParticleEmitter* e) {
    removeFrom(emitters_, e);
}
void PresentSystem::add(Timeline* t) {
    addOnce(timelines_, t);
}
void PresentSystem::remove(Timeline* t) {
    removeFrom(timelines_, t);
}
void PresentSystem::add(AudioSource* s) {
    addOnce(sources_, s);
}
void PresentSystem::remove(AudioSource* s) {
    removeFrom(sources_, s);
}

// ---- The frame ----

Component* PresentSystem::widgetAt(Vec2 pointer) {
    std::vector<ui::Node> nodes;
    ui::layout(engine_, screenW_, screenH_, nodes);
    return ui::hit(nodes, pointer);
}

void PresentSystem::onFrameStart() {
    // Advanced before the early return below, so the clock runs on frames without a press too.
    uiClock_ += engine_.time().unscaledDeltaTime;
    Input& in = engine_.input();
    if (!in.pointerPressed) return;
    // A press on an interactable widget belongs to the UI: tapping resume must
    // not also spend a jump. (Replays record the press itself, so they stay exact.)
    Component* w = widgetAt(in.pointer);
    if (auto* b = dynamic_cast<Button*>(w)) {
        // The press is taken from the game only if the click was accepted; otherwise it goes on as
        // an ordinary press.
        if (b->click()) in.pointerPressed = false;
    } else if (auto* t = dynamic_cast<Toggle*>(w)) {
        if (t->click()) in.pointerPressed = false;
    }
}

void PresentSystem::onLateFrame(float dt) {
    // Tweens and timelines run before the particles, so emitters are placed where this frame's
    // motion has left their objects.
    tweens_.update(dt);
    updateTimelines(dt);
    // Shakes and sounds run on real time: a paused game neither freezes the
    // camera mid-shake nor stops its music.
    float real = engine_.time().unscaledDeltaTime;
    shaker_.update(real);
    updateParticles(dt);
    updateAudio(real);
}

void PresentSystem::updateTimelines(float dt) {
    // Events may start, stop or remove timelines: walk a copy, skipping those gone meanwhile.
    std::vector<Ref<Timeline>> list(timelines_.begin(), timelines_.end());
    for (auto& t : list)
        if (Timeline* tl = t.get();
            tl && std::find(timelines_.begin(), timelines_.end(), tl) != timelines_.end())
            tl->advance(dt);
}

void PresentSystem::updateParticles(float dt) {
    for (ParticleEmitter* e : emitters_) {
        SceneObject* o = e->object();
        if (!o) continue;
        // Comparing play counts rather than the playing flag catches a stop and a new play between
        // two frames, which would leave the flag unchanged.
        if (e->plays_ != e->simulatedPlays_) {
            e->simulatedPlays_ = e->plays_;
            // The simulation is made at the first play. Its seed depends on the object id alone,
            // so the same id starts from the same seed in every run.
            if (!e->sim_)
                e->sim_ = std::make_unique<ParticleSim>(emitterSettings(*e), o->id() * 2654435761u + 1);
            // Settings are taken over at each play; changing the component's fields in between has
            // no effect until the next one.
            e->sim_->settings() = emitterSettings(*e);
            // Placed first, so the first burst leaves from where the emitter is.
            e->sim_->update(0, o->position(), o->rotation());
            if (e->playing_) e->sim_->play();
        }
        if (!e->sim_) continue;
        // A stopped simulation is still updated below, so what it has already emitted can move on.
        if (!e->playing_ && e->sim_->playing()) e->sim_->stop();
        e->sim_->update(dt, o->position(), o->rotation());
        // A burst that has run its course reads as stopped, as game code expects.
        if (e->playing_ && !e->sim_->playing()) e->playing_ = false;
    }
}

void PresentSystem::updateAudio(float dt) {
    audio_->update(dt);
    for (AudioSource* s : sources_) {
        if (!s->player_) continue;
        // Pushed every frame, so changing the fields reaches a sound that is already playing.
        s->player_->setVolume(s->volume);
        s->player_->setLoop(s->loop);
        if (s->playing_ && !s->player_->isPlaying()) s->playing_ = false;
    }
}

void PresentSystem::onRender() {
    if (!renderer_) return;
    buildDrawList(list_);
    // The overlay is added after the scene and its UI, and before the list is handed over.
    if (overlay) overlay(list_);
    lastStats_ = &renderer_->render(list_, screenW_, screenH_);
}

// Replaces the list of the last frame; `fill` runs even with no renderer attached, so drawList()
// shows its content either way.
void PresentSystem::renderAlone(const std::function<void(DrawList&)>& fill) {
    list_.clear();
    list_.camera = CameraView{};
    list_.camera.clear = {0, 0, 0, 1};
    list_.camera.skyTop = list_.camera.skyHorizon = {0, 0, 0, 0};
    list_.fog = Fog{};
    fill(list_);
    if (renderer_) lastStats_ = &renderer_->render(list_, screenW_, screenH_);
}

void PresentSystem::buildDrawList(DrawList& out) {
    // The same list is reused from frame to frame, so everything a missing camera or light would
    // leave unset is put back to its defaults first.
    out.clear();
    out.camera = CameraView{};
    out.lighting = Lighting{};
    out.fog = Fog{};

    // One walk down from the roots: world matrices compose parent by parent.
    const Camera* camera = nullptr;
    const SceneObject* cameraObject = nullptr;
    const Light* light = nullptr;
    const SceneObject* lightObject = nullptr;
    auto visit = [&](auto& self, SceneObject* o, const Mat4& parent) -> void {
        // Returning here leaves out the whole subtree, not just this object.
        if (o->removed() || !o->activeInHierarchy()) return;
        Mat4 world = parent * Mat4::trs(o->localPosition(), o->localRotation(), o->localScale());
        for (auto& c : o->components()) {
            Component* comp = c.get();
            if (auto* m = dynamic_cast<Mesh*>(comp)) {
                if (!m->visible || m->color.a <= 0) continue;
                MeshKind kind;
                if (!meshKind(m->mesh, kind)) continue; // reported when it came into the scene
                out.mesh(kind, world, m->color, shadingOf(m->shading), m->emission);
            } else if (auto* cam = dynamic_cast<Camera*>(comp)) {
                // The first camera met is used until one marked main turns up; after that no later
                // camera replaces it.
                if (!camera || (cam->main && !camera->main)) {
                    camera = cam;
                    cameraObject = o;
                }
            } else if (auto* l = dynamic_cast<Light*>(comp)) {
                // One light is used: the first met in the walk.
                if (!light) {
                    light = l;
                    lightObject = o;
                }
            }
        }
        for (SceneObject* ch : o->children())
            self(self, ch, world);
    };
    // Only roots start a walk; children are reached through their parents and would otherwise be
    // drawn twice.
    for (const auto& o : engine_.objects())
        if (!o->parent()) visit(visit, o.get(), Mat4::identity());

    // A scene of UI alone shows it over a dark screen rather than a sky.
    if (!camera) out.camera.clear = {0.04f, 0.035f, 0.06f, 1};
    if (camera) {
        CameraView& v = out.camera;
        const ShakeOffset& shake = shaker_.offset();
        Quat rot = cameraObject->rotation();
        // The shake offset is turned by the camera's rotation, so it moves along the camera's own
        // axes and not the world's.
        v.position = cameraObject->position() + rot * shake.position;
        v.rotation = (rot * Quat::euler(shake.rotation)).normalized();
        v.fovY = camera->fieldOfView;
        v.nearPlane = camera->nearClip;
        v.farPlane = camera->farClip;
        Color bg = camera->background;
        v.clear = bg;
        // A little lighter at the horizon, deeper overhead: the sky reads as a dome.
        Color glow{std::min(bg.r * 1.5f + 0.03f, 1.0f), std::min(bg.g * 1.5f + 0.03f, 1.0f),
                   std::min(bg.b * 1.5f + 0.03f, 1.0f), 1};
        // An alpha of 0 means the sky colour was not set and is derived from the background: a red
        // of 0.2 gives 0.33 at the horizon and 0.11 overhead. Alpha is forced to 1 afterwards.
        v.skyHorizon = camera->skyHorizon.a > 0 ? camera->skyHorizon : glow;
        v.skyTop = camera->skyTop.a > 0 ? camera->skyTop : scaled(bg, 0.55f);
        v.skyHorizon.a = v.skyTop.a = 1;
        out.fog.enabled = camera->fog;
        // Fog takes the horizon's colour, so distant meshes fade into the sky behind them.
        out.fog.color = v.skyHorizon;
        out.fog.start = camera->fogStart;
        // Without a set end, fog ends at half the far clip, at most 120, but at least 1 beyond its
        // start: start 10 and far clip 100 give 50, far clip 1000 gives 120.
        out.fog.end = camera->fogEnd > 0
                          ? camera->fogEnd
                          : std::max(camera->fogStart + 1, std::min(camera->farClip * 0.5f, 120.0f));
    }
    // Liquids move on the real clock: they keep churning under the pause panel.
    out.time = static_cast<float>(uiClock_);
    if (light) {
        Lighting& l = out.lighting;
        // The light shines along its object's Z axis; its position plays no part.
        l.direction = (lightObject->rotation() * Vec3{0, 0, 1}).normalized();
        l.light = light->color;
        l.intensity = light->intensity;
        l.ambientSky = light->ambient;
        l.ambientGround = light->groundAmbient.a > 0 ? light->groundAmbient : scaled(light->ambient, 0.6f);
    }
    // An emitter on an inactive object is not drawn, though updateParticles still advances it.
    for (ParticleEmitter* e : emitters_)
        if (e->sim_ && e->object() && e->object()->activeInHierarchy()) e->sim_->appendTo(out);

    std::vector<ui::Node> nodes;
    ui::layout(engine_, screenW_, screenH_, nodes);
    ui::draw(nodes, out, uiClock_, engine_.options().contentDir);
}

// ---- Facilities ----

CameraShaker& cameraShake() {
    if (auto* s = PresentSystem::current()) return s->shaker();
    // Shared by all callers that have no system, so the returned reference stays valid.
    static CameraShaker idle;
    return idle;
}

void tweenScaleX(SceneObject* object, float value, float seconds) {
    // With no system to advance a tween, the final scale is set at once and the duration is
    // ignored.
    if (auto* s = PresentSystem::current())
        s->tweenScaleX(object, value, seconds);
    else if (object)
        object->setLocalScale({value, object->localScale().y, object->localScale().z});
}

} // namespace eb
