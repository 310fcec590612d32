// Draws a test course for 60 frames and writes a screenshot of the last one.
//   eb-present-demo [screenshot.png] [--frames N] [--window]
// Without a display (or without --window) it uses SDL's offscreen driver.
#include "platform/core/log.hpp"
#include "platform/present/draw_list.hpp"
#include "platform/present/particles.hpp"
#include "platform/present/picture.hpp"
#include "platform/present/renderer.hpp"
#include "platform/present/shake.hpp"
#include "platform/present/window.hpp"

#include <SDL.h>
#include <SDL_image.h>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

using namespace eb;

namespace {

// Pictures the demo draws itself, saved and loaded back like shipped ones.
void writePicture(const std::filesystem::path& file, int size, float (*coverage)(float, float), Color c) {
    // RGBA32 means the bytes lie in memory as R, G, B, A on any CPU, which is what lets the loop
    // below write p[0] to p[3] directly.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, size, size, 32, SDL_PIXELFORMAT_RGBA32);
    auto* px = static_cast<std::uint8_t*>(s->pixels);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Samples at pixel centres and maps them to -1..1: for size 64, x = 0 gives -0.984 and
            // x = 63 gives 0.984, so the shape stays symmetric. v grows downwards with the rows.
            float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(size) * 2 - 1;
            float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(size) * 2 - 1;
            float a = std::clamp(coverage(u, v), 0.0f, 1.0f);
            // pitch is the row length in bytes and may include padding, so rows must not be
            // assumed to be size * 4 apart.
            std::uint8_t* p = px + y * s->pitch + x * 4;
            // Goes from 1.0 at the top row (v near -1) to 0.65 at the bottom (v near 1).
            float shade = 1.0f - 0.35f * (v * 0.5f + 0.5f); // lit from above
            p[0] = static_cast<std::uint8_t>(255 * c.r * shade);
            p[1] = static_cast<std::uint8_t>(255 * c.g * shade);
            p[2] = static_cast<std::uint8_t>(255 * c.b * shade);
            // The shape lives in alpha alone; the colour is written at full strength everywhere,
            // not multiplied by alpha.
            p[3] = static_cast<std::uint8_t>(255 * a);
        }
    // IMG_SavePNG does not create folders, so the parent has to exist first.
    std::filesystem::create_directories(file.parent_path());
    IMG_SavePNG(s, file.string().c_str());
    SDL_FreeSurface(s);
}

// Positive inside, negative outside, zero at |u| = 1 or |v| = 0.87. The factor 24 makes the
// clamped edge 1/24 wide, about 1.3 pixels in a 64-pixel picture, which smooths the outline.
float diamond(float u, float v) {
    return (1.0f - (std::abs(u) + std::abs(v) * 1.15f)) * 24.0f;
}
float disc(float u, float v) {
    return (1.0f - std::sqrt(u * u + v * v)) * 24.0f;
}

// Scale acts first, then rotation, then the move to p, so sizes are given along the shape's own
// axes.
Mat4 at(Vec3 p, Vec3 scale = {1, 1, 1}, Vec3 euler = {}) {
    return Mat4::trs(p, Quat::euler(euler), scale);
}

// Adds the whole course again on each call, since the list is cleared every frame. Only the spin
// of the small rings depends on t.
void buildCourse(DrawList& d, float t) {
    const Color tileA{0.93f, 0.78f, 0.62f, 1}, tileB{0.86f, 0.66f, 0.56f, 1}, edge{0.55f, 0.42f, 0.62f, 1};
    // Tiles are 4 long and 4 apart, so they meet without gaps from x = -16 to 156. Starting below
    // zero puts floor behind the camera, which begins at x = -3.5. For negative odd i, i % 2 is
    // -1, still true, so the colours keep alternating across zero.
    for (int i = -4; i < 40; ++i) {
        float x = static_cast<float>(i) * 4.0f;
        d.mesh(MeshKind::Box, at({x, -0.5f, 0}, {4, 1, 6}), i % 2 ? tileA : tileB);
        for (float z : {-3.25f, 3.25f})
            d.mesh(MeshKind::Box, at({x, -0.35f, z}, {4, 1.3f, 0.5f}), edge);
    }
    // Lies below the tiles, whose undersides are at y = -1, so the two never share a plane.
    d.mesh(MeshKind::Plane, at({60, -1.5f, 0}, {600, 1, 600}), {0.36f, 0.72f, 0.78f, 1});
    for (int i = 0; i < 14; ++i) {
        float x = static_cast<float>(i) * 11.0f + 6;
        for (float z : {-5.5f, 5.5f}) {
            d.mesh(MeshKind::Cylinder, at({x, 1.0f, z}, {0.7f, 1.6f, 0.7f}), {0.96f, 0.93f, 0.88f, 1});
            d.mesh(MeshKind::Sphere, at({x, 3.0f, z}, {1.1f, 1.1f, 1.1f}), {1.0f, 0.83f, 0.35f, 1},
                   Shading::Flat);
        }
    }
    // Enemies, pickups, breakables.
    for (int i = 0; i < 6; ++i) {
        // i % 3 - 1 cycles through -1, 0, 1, spreading the row over three lanes at z = -1.8, 0 and
        // 1.8.
        float x = 14.0f + static_cast<float>(i) * 7.0f, z = (i % 3 - 1) * 1.8f;
        d.mesh(MeshKind::Capsule, at({x, 0.8f, z}, {0.8f, 0.4f, 0.8f}), {0.78f, 0.2f, 0.3f, 1});
        d.mesh(MeshKind::Cone, at({x, 1.55f, z}, {0.5f, 0.6f, 0.5f}), {0.42f, 0.16f, 0.3f, 1}, Shading::Flat);
    }
    for (int i = 0; i < 8; ++i) {
        // One turn takes 3 seconds; the 40-degree offset per ring keeps neighbours out of step.
        float x = 8.0f + static_cast<float>(i) * 4.5f, spin = t * 120 + static_cast<float>(i) * 40;
        d.mesh(MeshKind::Torus, at({x, 1.4f, -1.5f}, {0.9f, 0.9f, 0.9f}, {90, spin, 0}),
               {0.35f, 0.9f, 1.0f, 0.8f});
    }
    // A pyramid of 3, 2 and 1 boxes. Each row shifts by half a box: the bottom starts at x = 24,
    // the middle at 24.5, the top at 25.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3 - i; ++j)
            d.mesh(MeshKind::Box,
                   at({24.0f + static_cast<float>(j) * 1.05f + static_cast<float>(i) * 0.5f,
                       0.5f + static_cast<float>(i), 1.6f},
                      {1, 1, 1}),
                   {0.75f, 0.5f, 0.3f, 1}, Shading::Flat);
    d.mesh(MeshKind::Torus, at({70, 3.5f, 0}, {7, 7, 7}, {90, 90, 0}), {1.0f, 0.6f, 0.2f, 1});
    // The strip's top is at y = 0.045, just above the floor at 0, so the two surfaces do not fight
    // for the same depth.
    d.mesh(MeshKind::Box, at({70, 0.02f, 0}, {1.5f, 0.05f, 6}), {1, 1, 1, 0.6f}, Shading::Unlit);
}

// Works in pixels from the top left, y downwards; W - n and H - n tie items to the right and
// bottom edges. Backing panels are added before the fills and text that belong on them.
void buildHud(DrawList& d, int w, int h, const Picture& gem, const Picture& circle, float t) {
    const Color ink{1, 1, 1, 1}, shadow{0.1f, 0.05f, 0.2f, 0.55f}, panel{0.12f, 0.08f, 0.22f, 0.45f};
    const float W = static_cast<float>(w), H = static_cast<float>(h);
    d.text({"SCORE  12,480", 34, ink, {28, 22, 400, 44}, HAlign::Left, VAlign::Top, false, shadow});
    d.text({"00:42.7", 22, {1, 0.93f, 0.8f, 1}, {30, 64, 300, 30}, HAlign::Left, VAlign::Top, false, shadow});

    d.image({{W - 190, 20, 170, 48}, panel});
    d.image({{W - 182, 26, 36, 36}, {1, 1, 1, 1}, gem});
    d.text({"248", 30, ink, {W - 140, 20, 110, 48}, HAlign::Right, VAlign::Middle, false, shadow});

    // Level progress across the top.
    float bw = 420, bx = (W - bw) / 2;
    d.image({{bx - 4, 26, bw + 8, 20}, panel});
    d.image({{bx, 30, bw, 12}, {1.0f, 0.62f, 0.2f, 1}, {}, FillMethod::Horizontal, 0.62f});
    d.text({"LEVEL 7", 18, ink, {bx, 50, bw, 24}, HAlign::Center, VAlign::Top, false, shadow});

    // Fever meter on the left.
    d.image({{28, H - 250, 26, 200}, panel});
    // At 0.75 the fill covers the lower 144 of the bar's 192 pixels.
    d.image({{32, H - 246, 18, 192},
             {1.0f, 0.35f, 0.15f, 1},
             {},
             FillMethod::Vertical,
             0.75f,
             FillOrigin::Bottom});
    d.text({"FEVER", 16, ink, {14, H - 44, 60, 24}, HAlign::Center, VAlign::Top, false, shadow});

    // Continue countdown, a radial fill.
    float cx = W - 120, cy = H - 130;
    d.image({{cx - 56, cy - 56, 112, 112}, {0.12f, 0.08f, 0.22f, 0.5f}, circle});
    d.image({{cx - 50, cy - 50, 100, 100},
             {0.4f, 0.95f, 0.6f, 1},
             circle,
             FillMethod::Radial,
             0.7f,
             FillOrigin::Top});
    // Covers the middle of the 100-pixel radial fill, leaving a ring (100 - 76) / 2 = 12 pixels
    // wide with room for the digit.
    d.image({{cx - 38, cy - 38, 76, 76}, {0.16f, 0.12f, 0.28f, 1}, circle});
    d.text({"3", 44, ink, {cx - 50, cy - 50, 100, 100}, HAlign::Center, VAlign::Middle});

    // Swings between 0.8 and 1.0, so the prompt never fades out; one cycle takes about 1.6
    // seconds.
    float pulse = 0.9f + 0.1f * std::sin(t * 4);
    d.text({"TAP TO JUMP",
            40,
            {1, 1, 1, pulse},
            {0, H - 110, W, 60},
            HAlign::Center,
            VAlign::Middle,
            false,
            shadow,
            {3, 3}});
}

} // namespace

int main(int argc, char** argv) {
    std::filesystem::path out = "present-demo.png";
    int frames = 60;
    bool windowed = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--frames") && i + 1 < argc)
            frames = std::max(1, std::atoi(argv[++i]));
        else if (!std::strcmp(argv[i], "--window"))
            windowed = true;
        else
            out = argv[i];
    }
    // Must run before the window opens, because SDL picks its video driver when video starts. A
    // driver already chosen in the environment is kept.
    if (!windowed && !std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);

    Window window;
    std::string err;
    WindowConfig cfg;
    cfg.title = "Emberball presentation demo";
    // Offscreen runs have no display to wait for, so they are not held to a refresh rate.
    cfg.vsync = windowed;
    if (!window.open(cfg, &err)) {
        log::error("Demo: " + err);
        return 1;
    }
    Renderer renderer;
    if (!renderer.init(window.gles(), &err)) return 1;

    std::filesystem::path sprites = std::filesystem::temp_directory_path() / "eb-present-demo";
    // Both files must exist before the loads below: the store remembers a miss as well as a hit.
    writePicture(sprites / "Sprites" / "Gem.png", 64, diamond, {0.4f, 0.95f, 1.0f, 1});
    writePicture(sprites / "Sprites" / "Circle.png", 128, disc, {1, 1, 1, 1});
    PictureStore pictures(sprites);
    Picture gem = pictures.load("Sprites/Gem"), circle = pictures.load("Sprites/Circle");

    ParticleSim fire(particle_presets::fire(), 7);
    ParticleSim fireworks(particle_presets::fireworks(), 11);
    ParticleSim confetti(particle_presets::confetti(), 3);
    ParticleSim wind(particle_presets::wind({-1, 0, 0}), 5);
    ParticleSim burst(particle_presets::explosion(), 9);
    // Confetti and the explosion are left out here; frame 30 starts them.
    for (ParticleSim* e : {&fire, &fireworks, &wind})
        e->play();
    CameraShaker shaker(4);

    DrawList d;
    // Sky, fog and light are set once. The loop rewrites only the camera's position and rotation,
    // so it relies on d.clear() leaving these settings alone.
    d.camera.skyTop = {0.33f, 0.55f, 0.92f, 1};
    d.camera.skyHorizon = {1.0f, 0.86f, 0.74f, 1};
    d.camera.clear = d.camera.skyHorizon;
    d.fog = {true, {0.98f, 0.86f, 0.78f, 1}, 25, 140};
    d.lighting.direction = (Vec3{0.35f, -0.8f, 0.55f}).normalized();

    // A fixed step, not measured time: frame 59 shows t = 0.983 however fast the machine draws.
    const float dt = 1.0f / 60.0f;
    for (int f = 0; f < frames; ++f) {
        float t = static_cast<float>(f) * dt;
        WindowEvents ev = window.pollEvents();
        // Leaving early also skips the screenshot, which only the last planned frame requests.
        if (ev.quit) break;
        // Half a second in, so with the default 60 frames the effects are still under way in the
        // last one. A run of 30 frames or fewer never gets here.
        if (f == 30) {
            burst.play();
            confetti.play();
            shaker.shakeOnce(2.0f, 8, 0.05f, 0.6f);
        }
        float ballX = 4 + t * 6;
        // The absolute sine gives a bounce: the centre moves between 0.5 and 1.9 and touches down
        // about every 0.98 seconds.
        Vec3 ball{ballX, 0.5f + std::abs(std::sin(t * 3.2f)) * 1.4f, 0};
        fire.update(dt, ball);
        fireworks.update(dt, {58, 9, 0});
        confetti.update(dt, {64, 0.2f, 0}, Quat::euler({0, 0, 0}));
        wind.update(dt, {ballX + 6, 2, 0});
        burst.update(dt, {24, 1.5f, 1.6f});
        const ShakeOffset& shake = shaker.update(dt);

        d.clear();
        // Follows ballX but not the ball's height, so bouncing does not move the view.
        d.camera.position = Vec3{ballX - 7.5f, 4.2f, -2.2f} + shake.position;
        d.camera.rotation = Quat::euler(Vec3{17, 76, 0} + shake.rotation);
        buildCourse(d, t);
        d.mesh(MeshKind::Sphere, at(ball), {1.0f, 0.42f, 0.18f, 1});
        // A soft blob shadow: shrinks and fades as the ball rises.
        float lift = ball.y - 0.5f, blob = 0.9f - lift * 0.2f;
        // Over the lift of 0 to 1.4, the width goes from 0.9 to 0.62 and the alpha from 0.35 to
        // 0.18.
        d.mesh(MeshKind::Sphere, at({ballX, 0.01f, 0}, {blob, 0.02f, blob}),
               {0.2f, 0.1f, 0.2f, 0.35f - lift * 0.12f}, Shading::Unlit);
        for (ParticleSim* e : {&fire, &fireworks, &confetti, &wind, &burst})
            e->appendTo(d);
        buildHud(d, window.width(), window.height(), gem, circle, t);

        const FrameStats& st = renderer.render(d, window.width(), window.height());
        if (f + 1 == frames) {
            window.requestScreenshot(out);
            log::info("Last frame: " + std::to_string(st.drawCalls) + " draw calls, " +
                      std::to_string(st.opaqueInstances + st.transparentInstances) + " meshes, " +
                      std::to_string(st.particles) + " particles, " + std::to_string(st.uiElements) +
                      " UI quads");
        }
        window.present();
    }
    // Done while the window is still open, because releasing GL objects needs its context.
    renderer.shutdown();
    return 0;
}
