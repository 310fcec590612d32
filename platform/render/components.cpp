/*
 * Checks the text choices of meshes and emitters when they are enabled, switches emission on and
 * off, and lists the fields and operations that reflection exposes. Playing and stopping change
 * only a flag and a counter on the emitter. Enabling hands the emitter to the presentation system,
 * if there is one, and disabling takes it back out.
 */
#include "platform/render/components.hpp"

#include "platform/scene/assets.hpp"
#include "platform/scene/present_system.hpp"

namespace eb {

void ParticleEmitter::play() {
    playing_ = true;
    // Counted as well as flagged, so a play during a play still shows: after two calls playing_ is
    // merely true, but plays_ has grown by 2.
    ++plays_;
}
// Leaves sim_ alone, unlike onDisable, which stops the simulation too.
void ParticleEmitter::stop() {
    playing_ = false;
}
void Mesh::onEnable() {
    checkChoice(*this, "Mesh", "mesh", mesh,
                {"box", "cube", "sphere", "cylinder", "capsule", "plane", "cone", "torus", "surface"});
    checkChoice(*this, "Mesh", "shading", shading,
                {"smooth", "flat", "unlit", "lava", "water", "acid", "magma"});
}

void ParticleEmitter::onEnable() {
    checkChoice(*this, "ParticleEmitter", "preset", preset,
                {"explosion", "fire", "confetti", "fireworks", "splatter", "wind"});
    // The default empty blend is not among the choices, so it has to skip the check.
    if (!blend.empty()) checkChoice(*this, "ParticleEmitter", "blend", blend, {"alpha", "additive"});
    if (auto* s = PresentSystem::of(*this)) s->add(this);
    // Runs on each enable, so an emitter switched off and on again plays anew.
    if (playOnAwake) play();
}
void ParticleEmitter::onDisable() {
    playing_ = false;
    // sim_ stays null until the simulation is made, so an emitter disabled before that has nothing
    // to stop.
    if (sim_) sim_->stop(true);
    if (auto* s = PresentSystem::of(*this)) s->remove(this);
}

void Mesh::reflect(TypeBuilder<Mesh>& t) {
    t.field("mesh", &Mesh::mesh)
        .field("color", &Mesh::color)
        .field("emission", &Mesh::emission)
        .field("visible", &Mesh::visible)
        .field("shading", &Mesh::shading);
}
void Camera::reflect(TypeBuilder<Camera>& t) {
    t.field("fieldOfView", &Camera::fieldOfView)
        .field("nearClip", &Camera::nearClip)
        .field("farClip", &Camera::farClip)
        .field("background", &Camera::background)
        .field("main", &Camera::main)
        .field("skyTop", &Camera::skyTop)
        .field("skyHorizon", &Camera::skyHorizon)
        .field("fog", &Camera::fog)
        .field("fogStart", &Camera::fogStart)
        .field("fogEnd", &Camera::fogEnd);
}
void Light::reflect(TypeBuilder<Light>& t) {
    t.field("color", &Light::color)
        .field("intensity", &Light::intensity)
        .field("ambient", &Light::ambient)
        .field("groundAmbient", &Light::groundAmbient);
}
void ParticleEmitter::reflect(TypeBuilder<ParticleEmitter>& t) {
    t.field("preset", &ParticleEmitter::preset)
        .field("playOnAwake", &ParticleEmitter::playOnAwake)
        .field("loop", &ParticleEmitter::loop)
        .field("rate", &ParticleEmitter::rate)
        .field("burst", &ParticleEmitter::burst)
        .field("lifetime", &ParticleEmitter::lifetime)
        .field("speed", &ParticleEmitter::speed)
        .field("size", &ParticleEmitter::size)
        .field("duration", &ParticleEmitter::duration)
        .field("blend", &ParticleEmitter::blend)
        .field("startColor", &ParticleEmitter::startColor)
        .field("endColor", &ParticleEmitter::endColor)
        .op("Play", &ParticleEmitter::play)
        .op("Stop", &ParticleEmitter::stop);
}

} // namespace eb
