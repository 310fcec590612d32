/*
 * Fills a draw list with one frame of a made-up level. The constructor takes the two HUD pictures,
 * enlarges five particle presets and starts three of them. Each build() then steps effects and
 * shake by kDt, sets camera, fog and light, and adds course, ball, particles and HUD in that
 * order. The course and the ball follow from the frame number alone, but particles and shake carry
 * state from call to call, so frames have to be built in sequence to look right.
 */
#include "platform/sdl/demo/sample_frame.hpp"

#include <algorithm>
#include <cmath>
#include <string>

namespace eb {

namespace {

// Lit from above, edges antialiased by the coverage function.
std::vector<std::uint8_t> shaded(int size, float (*coverage)(float, float), Color c) {
    // Widened before multiplying, so the byte count is not computed in int.
    std::vector<std::uint8_t> px(static_cast<std::size_t>(size) * size * 4);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            // Samples at pixel centres and maps them to -1..1: with size 64, x = 0 gives -0.984
            // and x = 63 gives 0.984, so the shape sits symmetrically in the square.
            float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(size) * 2 - 1;
            float v = (static_cast<float>(y) + 0.5f) / static_cast<float>(size) * 2 - 1;
            float a = std::clamp(coverage(u, v), 0.0f, 1.0f);
            std::uint8_t* p = px.data() + (static_cast<std::size_t>(y) * size + x) * 4;
            // Brightness falls from about 1 in the top row (v near -1) to about 0.65 in the bottom
            // row (v near 1).
            float shade = 1.0f - 0.35f * (v * 0.5f + 0.5f);
            p[0] = static_cast<std::uint8_t>(255 * c.r * shade);
            p[1] = static_cast<std::uint8_t>(255 * c.g * shade);
            p[2] = static_cast<std::uint8_t>(255 * c.b * shade);
            // Colour is written even where alpha is 0, so filtering at the edge blends with the
            // shape's own colour, not with black.
            p[3] = static_cast<std::uint8_t>(255 * a);
        }
    return px;
}

// Positive inside the shape and negative outside. The factor 24 makes coverage climb from 0 to 1
// within 1/24 of a unit, about 1.3 pixels at size 64. Weighting v by 1.15 ends the tips at about
// 0.87 above and below, while the sides reach 1.
float diamond(float u, float v) {
    return (1.0f - (std::abs(u) + std::abs(v) * 1.15f)) * 24.0f;
}
float disc(float u, float v) {
    return (1.0f - std::sqrt(u * u + v * v)) * 24.0f;
}

// The presets as a level at its busiest uses them: about 4,000 particles in all.
EmitterSettings scaled(EmitterSettings s, float k) {
    // The cap grows with rate and burst; left alone, it would hold back the extra particles. The
    // two counts are cut to whole numbers, so a burst of 5 scaled by 1.5 becomes 7.
    s.rate *= k;
    s.burst = static_cast<int>(static_cast<float>(s.burst) * k);
    s.maxParticles = static_cast<int>(static_cast<float>(s.maxParticles) * k);
    return s;
}

Mat4 at(Vec3 p, Vec3 scale = {1, 1, 1}, Vec3 euler = {}) {
    return Mat4::trs(p, Quat::euler(euler), scale);
}

} // namespace

// Adds 337 meshes, all placed from constants and `t`, so the same time gives the same course.
void SampleFrame::buildCourse(DrawList& d, float t) const {
    const Color tileA{0.93f, 0.78f, 0.62f, 1}, tileB{0.86f, 0.66f, 0.56f, 1}, edge{0.55f, 0.42f, 0.62f, 1};
    for (int i = -4; i < 40; ++i) {
        float x = static_cast<float>(i) * 4.0f;
        // Tiles are 4 long and 4 apart, so they meet without gaps, and their tops lie at y = 0,
        // the floor height the rest of the scene is placed on. For negative i the remainder is -1
        // or 0, so the colours still alternate.
        d.mesh(MeshKind::Box, at({x, -0.5f, 0}, {4, 1, 6}), i % 2 ? tileA : tileB);
        for (float z : {-3.25f, 3.25f})
            d.mesh(MeshKind::Box, at({x, -0.35f, z}, {4, 1.3f, 0.5f}), edge);
    }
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
        // i % 3 - 1 runs through -1, 0 and 1, putting the enemies at z = -1.8, 0 and 1.8 in turn.
        float x = 14.0f + static_cast<float>(i) * 7.0f, z = (i % 3 - 1) * 1.8f;
        d.mesh(MeshKind::Capsule, at({x, 0.8f, z}, {0.8f, 0.4f, 0.8f}), {0.78f, 0.2f, 0.3f, 1});
        d.mesh(MeshKind::Cone, at({x, 1.55f, z}, {0.5f, 0.6f, 0.5f}), {0.42f, 0.16f, 0.3f, 1}, Shading::Flat);
    }
    for (int i = 0; i < 8; ++i) {
        // Spin reaches 360 after three seconds; the 40 added per ring keeps neighbours out of
        // step.
        float x = 8.0f + static_cast<float>(i) * 4.5f, spin = t * 120 + static_cast<float>(i) * 40;
        d.mesh(MeshKind::Torus, at({x, 1.4f, -1.5f}, {0.9f, 0.9f, 0.9f}, {90, spin, 0}),
               {0.35f, 0.9f, 1.0f, 0.8f});
    }
    // Rows of 3, 2 and 1 boxes, each shifted by half a box to form a pyramid. build() places the
    // explosion at this stack.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3 - i; ++j)
            d.mesh(MeshKind::Box,
                   at({24.0f + static_cast<float>(j) * 1.05f + static_cast<float>(i) * 0.5f,
                       0.5f + static_cast<float>(i), 1.6f},
                      {1, 1, 1}),
                   {0.75f, 0.5f, 0.3f, 1}, Shading::Flat);
    // Gems in three lanes: a busy level keeps about 300 meshes in view.
    for (int i = 0; i < 40; ++i)
        for (int lane = -1; lane <= 1; ++lane) {
            // lane * lane is 1 for both outer lanes and 0 for the middle one, so the outer gems
            // float at 1.25 and the middle ones at 1.1.
            float x = 6.0f + static_cast<float>(i) * 2.5f, spin = t * 90 + static_cast<float>(i) * 25;
            d.mesh(MeshKind::Box,
                   at({x, 1.1f + 0.15f * static_cast<float>(lane * lane), static_cast<float>(lane) * 1.6f},
                      {0.45f, 0.45f, 0.45f}, {45, spin, 45}),
                   {0.4f, 0.95f, 1.0f, 1}, Shading::Flat, {0.1f, 0.25f, 0.3f, 1});
        }
    d.mesh(MeshKind::Torus, at({70, 3.5f, 0}, {7, 7, 7}, {90, 90, 0}), {1.0f, 0.6f, 0.2f, 1});
    d.mesh(MeshKind::Box, at({70, 0.02f, 0}, {1.5f, 0.05f, 6}), {1, 1, 1, 0.6f}, Shading::Unlit);
}

std::vector<std::uint8_t> SampleFrame::gemPixels(int size) {
    return shaded(size, diamond, {0.4f, 0.95f, 1.0f, 1});
}
std::vector<std::uint8_t> SampleFrame::discPixels(int size) {
    return shaded(size, disc, {1, 1, 1, 1});
}

SampleFrame::SampleFrame()
    : SampleFrame(makePicture("Gem", 64, 64, gemPixels(64)),
                  makePicture("Circle", 128, 128, discPixels(128))) {}

SampleFrame::SampleFrame(Picture gem, Picture disc)
    : gem_(std::move(gem)), disc_(std::move(disc)), fire_(scaled(particle_presets::fire(), 5), 7),
      fireworks_(scaled(particle_presets::fireworks(), 12), 11),
      confetti_(scaled(particle_presets::confetti(), 8), 3),
      wind_(scaled(particle_presets::wind({-1, 0, 0}), 14), 5),
      burst_(scaled(particle_presets::explosion(), 5), 9) {
    // Confetti and the explosion are left out: build() plays them on its own schedule.
    for (ParticleSim* e : {&fire_, &fireworks_, &wind_})
        e->play();
}

void SampleFrame::build(int frame, int width, int height, DrawList& d) {
    const float t = static_cast<float>(frame) * kDt;
    // True at frames 30, 150, 270 and so on. The effects are started before their update below, so
    // they already advance in this frame.
    if (frame % 120 == 30) { // a burst, confetti and a shake, again every two seconds
        burst_.play();
        confetti_.play();
        shaker_.shakeOnce(2.0f, 8, 0.05f, 0.6f);
    }
    // Runs from x = 4 towards 64 and jumps back every 10 seconds, that is every 600 frames.
    float ballX = 4 + std::fmod(t, 10.0f) * 6;
    // The absolute sine turns each half wave into a bounce of about one second, with the centre
    // between 0.5 and 1.9.
    Vec3 ball{ballX, 0.5f + std::abs(std::sin(t * 3.2f)) * 1.4f, 0};
    fire_.update(kDt, ball);
    fireworks_.update(kDt, {58, 9, 0});
    confetti_.update(kDt, {64, 0.2f, 0}, Quat::euler({0, 0, 0}));
    wind_.update(kDt, {ballX + 6, 2, 0});
    burst_.update(kDt, {24, 1.5f, 1.6f});
    const ShakeOffset& shake = shaker_.update(kDt);

    // Callers reuse the list, so the previous frame's items must go before anything is added.
    d.clear();
    d.camera.skyTop = {0.33f, 0.55f, 0.92f, 1};
    d.camera.skyHorizon = {1.0f, 0.86f, 0.74f, 1};
    d.camera.clear = d.camera.skyHorizon;
    d.fog = {true, {0.98f, 0.86f, 0.78f, 1}, 25, 140};
    d.lighting.direction = (Vec3{0.35f, -0.8f, 0.55f}).normalized();
    // The shake is added to a position computed afresh each frame, so offsets never pile up in the
    // camera.
    d.camera.position = Vec3{ballX - 7.5f, 4.2f, -2.2f} + shake.position;
    d.camera.rotation = Quat::euler(Vec3{17, 76, 0} + shake.rotation);
    buildCourse(d, t);
    d.mesh(MeshKind::Sphere, at(ball), {1.0f, 0.42f, 0.18f, 1});
    // A soft blob shadow: shrinks and fades as the ball rises.
    float lift = ball.y - 0.5f, blob = 0.9f - lift * 0.2f;
    // With lift going from 0 to 1.4, the width shrinks from 0.9 to 0.62 and alpha drops from 0.35
    // to about 0.18. The flattened sphere rests just on the floor at y = 0.
    d.mesh(MeshKind::Sphere, at({ballX, 0.01f, 0}, {blob, 0.02f, blob}),
           {0.2f, 0.1f, 0.2f, 0.35f - lift * 0.12f}, Shading::Unlit);
    for (ParticleSim* e : {&fire_, &fireworks_, &confetti_, &wind_, &burst_})
        e->appendTo(d);
    buildHud(d, frame, width, height, t);
}

void SampleFrame::buildHud(DrawList& d, int frame, int w, int h, float t) const {
    const Color ink{1, 1, 1, 1}, shadow{0.1f, 0.05f, 0.2f, 0.55f}, panel{0.12f, 0.08f, 0.22f, 0.45f};
    const float W = static_cast<float>(w), H = static_cast<float>(h);
    d.text({"SCORE  12,480", 34, ink, {28, 22, 400, 44}, HAlign::Left, VAlign::Top, false, shadow});
    // The clock changes every frame: one text is rasterised per frame, as in play.
    d.text({"00:" + std::to_string(42 + frame / 60) + "." + std::to_string(frame % 60 / 6),
            22,
            {1, 0.93f, 0.8f, 1},
            {30, 64, 300, 30},
            HAlign::Left,
            VAlign::Top,
            false,
            shadow});

    // Positions on the right and at the bottom are taken from W and H, so the HUD keeps its
    // margins at other screen sizes. Backing panels are added before what lies on them.
    d.image({{W - 190, 20, 170, 48}, panel});
    d.image({{W - 182, 26, 36, 36}, {1, 1, 1, 1}, gem_});
    d.text({"248", 30, ink, {W - 140, 20, 110, 48}, HAlign::Right, VAlign::Middle, false, shadow});

    // Level progress across the top.
    float bw = 420, bx = (W - bw) / 2;
    // The panel reaches 4 pixels beyond the bar on each side; the bar's fill covers 0.62 of 420,
    // about 260 pixels.
    d.image({{bx - 4, 26, bw + 8, 20}, panel});
    d.image({{bx, 30, bw, 12}, {1.0f, 0.62f, 0.2f, 1}, {}, FillMethod::Horizontal, 0.62f});
    d.text({"LEVEL 7", 18, ink, {bx, 50, bw, 24}, HAlign::Center, VAlign::Top, false, shadow});

    // Fever meter on the left.
    d.image({{28, H - 250, 26, 200}, panel});
    // Three quarters of 192 pixels: the lower 144 are filled.
    d.image({{32, H - 246, 18, 192},
             {1.0f, 0.35f, 0.15f, 1},
             {},
             FillMethod::Vertical,
             0.75f,
             FillOrigin::Bottom});
    d.text({"FEVER", 16, ink, {14, H - 44, 60, 24}, HAlign::Center, VAlign::Top, false, shadow});

    // Continue countdown, a radial fill.
    float cx = W - 120, cy = H - 130;
    // Three discs share one centre: a backing of 112, the radial fill of 100 and a cover of 76.
    // The cover hides the middle of the fill and leaves a ring 12 pixels wide.
    d.image({{cx - 56, cy - 56, 112, 112}, {0.12f, 0.08f, 0.22f, 0.5f}, disc_});
    d.image({{cx - 50, cy - 50, 100, 100},
             {0.4f, 0.95f, 0.6f, 1},
             disc_,
             FillMethod::Radial,
             0.7f,
             FillOrigin::Top});
    d.image({{cx - 38, cy - 38, 76, 76}, {0.16f, 0.12f, 0.28f, 1}, disc_});
    d.text({"3", 44, ink, {cx - 50, cy - 50, 100, 100}, HAlign::Center, VAlign::Middle});

    // Alpha swings between 0.8 and 1, about once every 1.6 seconds.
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

} // namespace eb
