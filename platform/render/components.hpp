#pragma once
// The 3D components content sets and behaviours use: meshes, the camera, the
// light and particle emitters. They hold their state headless too; the
// presentation system (scene/) draws and simulates them.
#include "platform/core/object.hpp"
#include "platform/core/reflect.hpp"
#include "platform/render/particles.hpp"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace eb {

class Mesh : public Component {
public:
    std::string mesh = "box"; // box, sphere, cylinder, capsule, plane, cone, torus, surface
    Color color{1, 1, 1, 1};
    Color emission{0, 0, 0, 1};
    bool visible = true;
    std::string shading = "smooth"; // smooth, flat, unlit; liquids: lava, water, acid, magma
    void onEnable() override;
    static void reflect(TypeBuilder<Mesh>& t);
};

class Camera : public Component {
public:
    float fieldOfView = 60;
    float nearClip = 0.1f, farClip = 500;
    Color background{0.5f, 0.7f, 0.9f, 1};
    bool main = true;
    // The sky: a gradient from the horizon up. Alpha 0 derives it from the background.
    Color skyTop{0, 0, 0, 0};
    Color skyHorizon{0, 0, 0, 0};
    // Distance fog into the horizon colour; fogEnd 0 picks a distance from farClip.
    bool fog = true;
    float fogStart = 25, fogEnd = 0;
    static void reflect(TypeBuilder<Camera>& t);
};

class Light : public Component {
public:
    Color color{1, 1, 1, 1};
    float intensity = 1;
    Color ambient{0.35f, 0.35f, 0.4f, 1};
    // Light from below; alpha 0 derives it from the ambient colour.
    Color groundAmbient{0, 0, 0, 0};
    static void reflect(TypeBuilder<Light>& t);
};

class ParticleEmitter : public Component {
public:
    std::string preset = "explosion"; // explosion, fire, confetti, fireworks, splatter, wind
    bool playOnAwake = true;
    bool loop = false;
    float rate = 0; // particles per second
    int burst = 30; // particles at play
    float lifetime = 1;
    float speed = 4;
    float size = 0.3f;
    float duration = 1; // seconds of emission when not looping
    std::string blend;  // "alpha" or "additive" (glows); empty: the preset's
    Color startColor{1, 0.8f, 0.3f, 1};
    Color endColor{1, 0.2f, 0, 0};
    void play();
    void stop();
    bool playing() const { return playing_; }
    void onEnable() override;
    void onDisable() override;
    static void reflect(TypeBuilder<ParticleEmitter>& t);
    bool playing_ = false;
    int plays_ = 0;

    // The simulation, made from the fields at the first play.
    std::unique_ptr<ParticleSim> sim_;
    int simulatedPlays_ = 0;
};

} // namespace eb
