#pragma once
// What one frame draws. Filled by the caller each frame (the scene glue, the
// demo, the benchmark) and handed to Renderer::render; it knows nothing of
// scene objects.
#include "platform/render/math.hpp"
#include "platform/render/picture.hpp"

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace eb {

// Built-in meshes, all centred on the origin:
// box 1x1x1; sphere diameter 1; cylinder and capsule diameter 1, height 2;
// plane 1x1 in XZ facing +Y; cone base diameter 1 at y=-0.5, tip at y=+0.5;
// torus in XZ, ring radius 0.5, tube radius 0.15; surface: the plane as a fine
// grid, for liquids whose waves are moved per vertex.
enum class MeshKind : std::uint8_t { Box, Sphere, Cylinder, Capsule, Plane, Cone, Torus, Surface, Count };
inline constexpr int kMeshKindCount = static_cast<int>(MeshKind::Count);

enum class Shading : std::uint8_t {
    Lambert, // smooth normals
    Flat,    // one normal per face, the faceted look
    Unlit,   // colour as given (glows, markers)
    // Liquids: waves, sheen and glow of their own, moving with DrawList::time.
    Lava,
    Water,
    Acid,
    Magma,
};

struct MeshInstance {
    MeshKind mesh = MeshKind::Box;
    Mat4 model;
    Color color; // alpha below 1 goes to the transparent pass
    Shading shading = Shading::Lambert;
    Color emission{0, 0, 0, 0}; // added to the lit colour (glow); alpha unused
};

enum class ParticleBlend : std::uint8_t { Alpha, Additive };
enum class ParticleShape : std::uint8_t { Soft, Square };

// A camera-facing quad of `size` world units.
struct Particle {
    Vec3 position;
    float size = 0.1f;
    Color color;
    float rotation = 0; // radians, in the screen plane
    ParticleBlend blend = ParticleBlend::Alpha;
    ParticleShape shape = ParticleShape::Soft;
};

// Screen pixels of the drawable, origin top-left, y down.
struct Rect {
    float x = 0, y = 0, w = 0, h = 0;
};

enum class FillMethod : std::uint8_t { None, Horizontal, Vertical, Radial };
// Where the filled part starts. Horizontal: Left/Right. Vertical: Bottom/Top.
// Radial: the edge midpoint the sweep starts from.
enum class FillOrigin : std::uint8_t { Left, Right, Bottom, Top };

struct UiImage {
    Rect rect;
    Color color;
    Picture picture; // none: a plain tinted rectangle
    FillMethod fill = FillMethod::None;
    float fillAmount = 1; // clamped to 0..1 when drawn
    FillOrigin origin = FillOrigin::Left;
    bool clockwise = true; // radial only
    // Part of the picture shown, in 0..1 of its width and height, top-left
    // origin; min above max mirrors it.
    Vec2 uvMin{0, 0}, uvMax{1, 1};
};

enum class HAlign : std::uint8_t { Left, Center, Right };
enum class VAlign : std::uint8_t { Top, Middle, Bottom };

struct UiText {
    std::string text;    // UTF-8; '\n' breaks lines
    float fontSize = 24; // pixels
    Color color;
    Rect rect;
    HAlign halign = HAlign::Left;
    VAlign valign = VAlign::Top;
    bool wrap = false;        // wrap at the rect's width
    Color shadow{0, 0, 0, 0}; // drop shadow, drawn when alpha > 0
    Vec2 shadowOffset{2, 2};
    std::string font; // a font file; empty for the renderer's own
};

using UiElement = std::variant<UiImage, UiText>;

struct Fog {
    bool enabled = false;
    Color color{0.8f, 0.85f, 0.95f, 1};
    float start = 30, end = 120; // distance from the camera
};

struct CameraView {
    Vec3 position{0, 2, -8};
    Quat rotation;   // looks along its local +Z
    float fovY = 60; // degrees, vertical
    float nearPlane = 0.1f, farPlane = 500;
    Color clear{0.55f, 0.75f, 0.95f, 1};
    // A vertical gradient behind everything; off when skyTop.a == 0.
    Color skyTop{0, 0, 0, 0};
    Color skyHorizon{0, 0, 0, 0};
};

struct Lighting {
    Vec3 direction = (Vec3{-0.4f, -1.0f, 0.5f}).normalized(); // where the light travels
    Color light{1.0f, 0.96f, 0.9f, 1};
    float intensity = 1.0f;
    Color ambientSky{0.55f, 0.62f, 0.75f, 1}; // ambient from above
    Color ambientGround{0.32f, 0.28f, 0.26f, 1};
};

struct DrawList {
    CameraView camera;
    Lighting lighting;
    Fog fog;
    std::vector<MeshInstance> meshes;
    std::vector<Particle> particles;
    std::vector<UiElement> ui; // painter's order: later on top
    float time = 0;            // seconds; what moves liquid surfaces

    void clear() {
        meshes.clear();
        particles.clear();
        ui.clear();
    }
    void mesh(MeshKind kind, const Mat4& model, Color color, Shading shading = Shading::Lambert,
              Color emission = {0, 0, 0, 0}) {
        meshes.push_back({kind, model, color, shading, emission});
    }
    void image(const UiImage& img) { ui.emplace_back(img); }
    void text(UiText t) { ui.emplace_back(std::move(t)); }
};

} // namespace eb
