/*
 * Draws small scenes and reads the pixels back, checking the renderer by what reaches the frame
 * and by its per-frame counters. The GlTest cases fill the shared list with camera, meshes,
 * particles and ui, call draw(), then sample window.readPixels() at fractions of the frame with y
 * running down. Drawing does not empty the list, so later steps of a test add to, change or clear
 * what earlier steps left. The counters describe the latest draw, so they are read before the next
 * one. The GLES test opens its own window and renderer and indexes the pixels by hand.
 */
#include "platform/core/log.hpp"
#include "tests/support/gl_fixture.hpp"
#include "tests/support/param_name.hpp"
#include "tests/support/temp_dir.hpp"

#include <SDL.h>
#include <SDL_image.h>
#include <filesystem>
#include <set>

using namespace eb;

namespace eb {
namespace {

using ebtest::GlTest;

TEST_F(GlTest, ScreenshotOfASceneIsNotBlankAndRightSideUp) {
    list.camera.position = {0, 1.5f, -6};
    list.camera.rotation = Quat::euler({10, 0, 0});
    list.camera.clear = {0.2f, 0.3f, 0.5f, 1};
    list.mesh(MeshKind::Plane, Mat4::trs({0, 0, 0}, {}, {20, 1, 20}), {0.4f, 0.8f, 0.4f, 1});
    list.mesh(MeshKind::Sphere, Mat4::translate({0, 0.5f, 0}), {1, 0.4f, 0.1f, 1});
    list.mesh(MeshKind::Box, Mat4::translate({1.5f, 0.5f, 0}), {0.2f, 0.4f, 1, 1}, Shading::Flat);
    // A red bar along the top edge tells whether rows were flipped.
    list.image({{0, 0, static_cast<float>(kW), 10}, {1, 0, 0, 1}});
    draw();

    ebtest::TempDir dir("shot");
    auto file = dir / "frame.png";
    std::string err;
    ASSERT_TRUE(window.saveScreenshot(file, err)) << err;
    SDL_Surface* loaded = IMG_Load(file.string().c_str());
    ASSERT_NE(loaded, nullptr) << IMG_GetError();
    // A PNG may load in another layout, such as three bytes per pixel; px below relies on four
    // bytes in the order red, green, blue, alpha.
    SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(loaded);
    ASSERT_EQ(s->w, window.width());
    ASSERT_EQ(s->h, window.height());

    std::set<std::uint32_t> colours;
    // Rows are stepped by pitch, since a surface may pad them. The lambda reads s by reference, so
    // it must not be called once s is freed.
    auto px = [&](int x, int y) {
        return static_cast<const std::uint8_t*>(s->pixels) + static_cast<std::ptrdiff_t>(y) * s->pitch +
               x * 4;
    };
    // Every third pixel each way is enough to count shades. The key packs red, green and blue into
    // 24 bits and leaves alpha out.
    for (int y = 0; y < s->h; y += 3)
        for (int x = 0; x < s->w; x += 3) {
            const std::uint8_t* p = px(x, y);
            colours.insert(static_cast<std::uint32_t>(p[0] << 16 | p[1] << 8 | p[2]));
        }
    EXPECT_GT(colours.size(), 20u) << "a lit scene has many shades";
    // Row 2 lies inside the 10-pixel bar. GL returns the bottom row first, so a screenshot saved
    // without a flip would carry the bar in its last rows and fail here.
    EXPECT_GT(px(kW / 2, 2)[0], 240);
    EXPECT_LT(px(kW / 2, 2)[1], 16);
    EXPECT_LT(px(kW / 2, s->h - 2)[0], 240) << "the bar must be at the top, not the bottom";
    SDL_FreeSurface(s);
}

// The world is left-handed: seen from a camera looking along +Z, +X is on the
// right and +Y up; and outward faces survive culling.
TEST_F(GlTest, CameraAxesAndFacesPointTheRightWay) {
    list.camera.position = {0, 0, -5};
    list.mesh(MeshKind::Box, Mat4::translate({1.5f, 0, 0}), {1, 0, 0, 1}, Shading::Unlit);
    // The frame is 2 * 5 * tan(30 degrees) = 5.77 units high at this distance, so a centre 1.2 up
    // sits 1.2 / 5.77 = 0.21 above the middle, at about 0.29 of the height. The sample at 0.3 hits
    // it.
    list.mesh(MeshKind::Sphere, Mat4::translate({0, 1.2f, 0}), {0, 1, 0, 1}, Shading::Unlit);
    draw();
    auto px = window.readPixels();
    EXPECT_GT(pixelAt(px, 0.75f, 0.5f)[0], 200);
    // The mirrored spot must be empty; with the hit on the right, this rules out a flipped X axis.
    // The check at 0.7 does the same for Y.
    EXPECT_TRUE(isBlack(px, 0.25f, 0.5f));
    EXPECT_GT(pixelAt(px, 0.5f, 0.3f)[1], 200);
    EXPECT_TRUE(isBlack(px, 0.5f, 0.7f));

    // Turned to look along +X, the box is straight ahead.
    list.camera.position = {-3.5f, 0, 0};
    list.camera.rotation = Quat::euler({0, 90, 0});
    // Keeps the red box, which was added first, and drops the sphere. The box then moves to the
    // origin, 3.5 units ahead of the turned camera.
    list.meshes.resize(1);
    list.meshes[0].model = Mat4::translate({0, 0, 0});
    draw();
    px = window.readPixels();
    EXPECT_GT(pixelAt(px, 0.5f, 0.5f)[0], 200);

    // A plane faces +Y: seen from above it is there, from below it is culled.
    list.meshes = {{MeshKind::Plane, Mat4::scale({4, 1, 4}), {0, 0, 1, 1}, Shading::Unlit}};
    list.camera.position = {0, 3, 0};
    list.camera.rotation = Quat::euler({90, 0, 0});
    draw();
    EXPECT_GT(pixelAt(window.readPixels(), 0.5f, 0.5f)[2], 200);
    list.camera.position = {0, -3, 0};
    list.camera.rotation = Quat::euler({-90, 0, 0});
    draw();
    // The plane would cover the centre if its back were drawn. Together with the view from above,
    // this fixes which winding counts as the front: reversed culling would fail both checks.
    EXPECT_TRUE(isBlack(window.readPixels(), 0.5f, 0.5f));
}

TEST_F(GlTest, InstancesBatchIntoOneDrawPerMeshKindAndPass) {
    list.camera.position = {0, 0, -10};
    // A grid of 100 instances of each kind, with x from -10 to 9 and y from -7 to 7. At 40 units
    // from the camera half the frame's height is 23.1, so nothing is culled, and the shared depth
    // keeps each kind at one level of detail.
    for (int i = 0; i < 300; ++i) {
        MeshKind kind = static_cast<MeshKind>(i % 3);
        list.mesh(kind,
                  Mat4::translate({static_cast<float>(i % 20) - 10, static_cast<float>(i / 20) - 7, 30}),
                  {1, 1, 1, 1});
    }
    EXPECT_EQ(draw().drawCalls, 3);
    EXPECT_EQ(renderer.stats().opaqueInstances, 300);

    // Behind the camera or far off to the side: not drawn at all.
    for (int i = 0; i < 50; ++i)
        list.mesh(MeshKind::Sphere, Mat4::translate({0, 0, -20.0f - i}), {1, 1, 1, 1});
    list.mesh(MeshKind::Box, Mat4::translate({500, 0, 10}), {1, 1, 1, 1});
    // Large enough to reach into view although its centre is outside: kept.
    list.mesh(MeshKind::Box, Mat4::trs({30, 0, 10}, {}, {40, 1, 1}), {1, 1, 1, 1});
    // The list still holds the first 300, and the wide box joins the existing batch of boxes, so
    // no draw is added.
    EXPECT_EQ(draw().drawCalls, 3);
    // 50 spheres behind the camera and the one box at x 500. The wide box spans x 10 to 50, so a
    // test of its centre alone would wrongly make this 52.
    EXPECT_EQ(renderer.stats().culledInstances, 51);
    EXPECT_EQ(renderer.stats().opaqueInstances, 301);

    // Near things get the finer mesh, far ones the coarser: one draw per level in use.
    list.meshes.clear();
    // This sphere is 3 units from the camera and the next one 70. They share kind and pass, so
    // only the level of detail can split them into two draws.
    list.mesh(MeshKind::Sphere, Mat4::translate({0, 0, -7}), {1, 1, 1, 1});
    list.mesh(MeshKind::Sphere, Mat4::translate({0, 0, 60}), {1, 1, 1, 1});
    EXPECT_EQ(draw().drawCalls, 2);

    list.meshes.clear();
    // Transparent instances are drawn far to near; neighbours of one kind share a draw.
    list.meshes.clear();
    const float z[] = {10, 9, 8, 7};
    // The loop adds them nearest first: box at 7, box at 8, sphere at 9, box at 10. Sorted far to
    // near that is box 10, sphere 9, then boxes 8 and 7, where only the last two can share, giving
    // three draws. Batching by kind alone would give two and break the blending order.
    const MeshKind kinds[] = {MeshKind::Box, MeshKind::Box, MeshKind::Sphere, MeshKind::Box};
    for (int i = 0; i < 4; ++i)
        list.mesh(kinds[i], Mat4::translate({0, 0, z[3 - i]}), {1, 1, 1, 0.5f});
    // The nearer particle is added first and the blend kinds differ, yet both must end up in the
    // single extra draw counted below.
    list.particles.push_back({{0, 0, 3}, 0.5f, {1, 1, 1, 1}, 0, ParticleBlend::Additive});
    list.particles.push_back({{0, 0, 4}, 0.5f, {1, 1, 1, 1}, 0, ParticleBlend::Alpha});
    const FrameStats& st = draw();
    EXPECT_EQ(st.transparentInstances, 4);
    EXPECT_EQ(st.drawCalls, 3 + 1); // box+box, sphere, box; then all particles, far to near
}

// Both blend kinds share one draw: an additive particle adds its colour, an
// alpha one covers what is behind it by its alpha; and a point-sized particle
// is as wide on screen as the quad it stands for.
TEST_F(GlTest, ParticlesBlendByKindAndKeepTheirSize) {
    list.camera.position = {0, 0, -5};
    // 0.2 of 255 is 51, the background value that the colour checks below start from.
    list.camera.clear = {0.2f, 0.2f, 0.2f, 1};
    const Color red{1, 0, 0, 1};
    list.particles.push_back({{-1, 0, 0}, 1.0f, red, 0, ParticleBlend::Additive, ParticleShape::Square});
    list.particles.push_back(
        {{1, 0, 0}, 1.0f, {1, 0, 0, 0.5f}, 0, ParticleBlend::Alpha, ParticleShape::Square});
    EXPECT_EQ(draw().drawCalls, 1);
    auto px = window.readPixels();
    // Half the view's height is tan(30 degrees) * 5 = 2.89 units: the squares are 1 unit wide.
    const float half = 0.5f / (2.0f * 2.8868f * kW / kH);
    // The frame is 2 * 2.8868 * kW / kH units wide at the particles' depth. Dividing a world x by
    // that width gives its offset from the middle as a fraction, so this samples the centre of the
    // square at x -1.
    auto left = pixelAt(px, 0.5f - 1 / (2 * 2.8868f * kW / kH), 0.5f);
    EXPECT_GT(left[0], 240);
    // The particle adds no green, so the background's 51 must survive. Red would be 255 + 51 and
    // stops at 255.
    EXPECT_NEAR(left[1], 51, 6) << "additive keeps what was there";
    auto right = pixelAt(px, 0.5f + 1 / (2 * 2.8868f * kW / kH), 0.5f);
    // Half of 255 plus half of the background's 51 is 153. Green gets nothing from the particle
    // and keeps half of 51, about 26.
    EXPECT_NEAR(right[0], 153, 8);
    EXPECT_NEAR(right[1], 26, 6) << "alpha covers half";
    // Just inside and just outside the right square's edge.
    EXPECT_GT(pixelAt(px, 0.5f + 1 / (2 * 2.8868f * kW / kH) + half * 0.8f, 0.5f)[0], 120);
    // At 0.8 of the half width the sample must show the blended 153, at 1.2 only the background's
    // 51. The limits 120 and 60 separate the two, so a point size that ignored distance or frame
    // height would fail one of them.
    EXPECT_LT(pixelAt(px, 0.5f + 1 / (2 * 2.8868f * kW / kH) + half * 1.2f, 0.5f)[0], 60);
}

TEST_F(GlTest, TransparentMeshesBlendOverWhatIsBehind) {
    list.camera.position = {0, 0, -5};
    // The opaque box lies behind the half-transparent one. Both are unlit, so the expected values
    // follow from the colours alone.
    list.mesh(MeshKind::Box, Mat4::trs({0, 0, 2}, {}, {4, 4, 0.1f}), {0, 0, 1, 1}, Shading::Unlit);
    list.mesh(MeshKind::Box, Mat4::translate({0, 0, 0}), {1, 0, 0, 0.5f}, Shading::Unlit);
    draw();
    auto c = pixelAt(window.readPixels(), 0.5f, 0.5f);
    // Half red over full blue leaves about 127.5 of each. Were the front box drawn first, it would
    // blend with the black background and the blue would not come through at half strength.
    EXPECT_NEAR(c[0], 128, 12);
    EXPECT_NEAR(c[2], 128, 12);
}

// The same shader bodies must build as GLSL ES 3.00 for phones.
TEST(GlesContext, DrawsTheSameSceneWithGlslEs) {
    // A driver chosen by the environment is kept; otherwise the offscreen one lets the test run
    // without a display. It must be set before the window opens.
    if (!std::getenv("SDL_VIDEODRIVER")) setenv("SDL_VIDEODRIVER", "offscreen", 1);
    Window window;
    WindowConfig cfg;
    cfg.width = 96;
    cfg.height = 64;
    cfg.gles = true;
    cfg.msaa = 0;
    std::string err;
    // Opening may succeed and still not give an ES context, so both are checked; either way the
    // test is skipped, not failed.
    if (!window.open(cfg, &err) || !window.gles()) GTEST_SKIP() << "no GLES 3.0 context " << err;
    ebtest::keepGlDriverLoaded();
    Renderer renderer;
    ASSERT_TRUE(renderer.init(true, &err)) << err;
    DrawList list;
    list.camera.position = {0, 0, -4};
    list.camera.skyTop = {0.2f, 0.3f, 0.8f, 1};
    list.fog.enabled = true;
    list.mesh(MeshKind::Sphere, Mat4::identity(), {1, 0.5f, 0, 1}, Shading::Flat);
    list.particles.push_back({{0, 0, -2}, 0.3f, {1, 1, 1, 1}, 0, ParticleBlend::Additive});
    list.image({{0, 0, 20, 20}, {0, 1, 0, 1}, {}, FillMethod::Radial, 0.5f});
    const FrameStats& st = renderer.render(list, window.width(), window.height());
    // The sphere, the particle and the radial image cannot share a draw, and the sky colour set
    // above accounts for the fourth.
    EXPECT_EQ(st.drawCalls, 4);
    auto px = window.readPixels();
    // Row 32, column 48 of a frame 96 pixels wide, four bytes each: (32 * 96 + 48) * 4 = 12480.
    // The middle serves whichever row comes first in memory.
    const std::uint8_t* centre = &px[(32 * 96 + 48) * 4];
    EXPECT_GT(centre[0], 100);
    // Releases the renderer's GL objects while the window, and with it the context they belong to,
    // still exists.
    renderer.shutdown();
}

// One fill setting with sample points that must be covered or left clear. Points are fractions of
// the image's own rect, not of the frame.
struct FillCase {
    const char* name;
    FillMethod method;
    FillOrigin origin;
    bool clockwise;
    float amount;
    std::vector<std::pair<float, float>> filled, empty; // points in the rect, 0..1, y down
};
// GoogleTest finds this by argument type when it prints a parameter; without it a failure would
// show the struct's raw bytes.
void PrintTo(const FillCase& c, std::ostream* os) {
    *os << c.name;
}

class UiFill : public GlTest, public ::testing::WithParamInterface<FillCase> {};

TEST_P(UiFill, CoversExactlyTheFilledPart) {
    const FillCase& c = GetParam();
    // The rect is the middle half of the frame: points map to it, and its outside stays clear.
    const float x0 = kW * 0.25f, y0 = kH * 0.25f, w = kW * 0.5f, h = kH * 0.5f;
    list.image({{x0, y0, w, h}, {1, 0, 0, 1}, {}, c.method, c.amount, c.origin, c.clockwise});
    draw();
    auto px = window.readPixels();
    // Takes a point of the rect to a point of the frame: (0.75, 0.25) becomes (0.25 + 0.375, 0.25
    // + 0.125) = (0.625, 0.375).
    auto frame = [&](std::pair<float, float> p) {
        return std::pair{0.25f + p.first * 0.5f, 0.25f + p.second * 0.5f};
    };
    for (auto p : c.filled) {
        auto [fx, fy] = frame(p);
        EXPECT_GT(pixelAt(px, fx, fy)[0], 200) << c.name << " should fill " << p.first << "," << p.second;
    }
    // Either list may be empty, as for a full or an empty fill; its loop then checks nothing.
    for (auto p : c.empty) {
        auto [fx, fy] = frame(p);
        EXPECT_TRUE(isBlack(px, fx, fy)) << c.name << " should leave " << p.first << "," << p.second;
    }
    EXPECT_TRUE(isBlack(px, 0.1f, 0.1f)) << "nothing is drawn outside the rect";
    EXPECT_TRUE(isBlack(px, 0.9f, 0.9f));
}

// Amounts outside 0 to 1 act as the nearest end, so 1.7 fills all and -0.3 nothing. NaN compares
// false with everything, so a plain clamp might let it through; it must draw nothing. Radial
// sweeps start at the origin side: a clockwise quarter from the top covers the upper right, and a
// clockwise half from the bottom passes through the left. Sample points stay off the fill's edges,
// where rounding would decide the result.
INSTANTIATE_TEST_SUITE_P(Fractions, UiFill,
                         ::testing::Values(FillCase{"half from left",
                                                    FillMethod::Horizontal,
                                                    FillOrigin::Left,
                                                    true,
                                                    0.5f,
                                                    {{0.1f, 0.5f}, {0.4f, 0.5f}},
                                                    {{0.6f, 0.5f}, {0.9f, 0.5f}}},
                                           FillCase{"quarter from right",
                                                    FillMethod::Horizontal,
                                                    FillOrigin::Right,
                                                    true,
                                                    0.25f,
                                                    {{0.9f, 0.5f}},
                                                    {{0.6f, 0.5f}, {0.1f, 0.5f}}},
                                           FillCase{"above one is full",
                                                    FillMethod::Horizontal,
                                                    FillOrigin::Left,
                                                    true,
                                                    1.7f,
                                                    {{0.02f, 0.5f}, {0.98f, 0.5f}, {0.5f, 0.02f}},
                                                    {}},
                                           FillCase{"below zero is empty",
                                                    FillMethod::Horizontal,
                                                    FillOrigin::Left,
                                                    true,
                                                    -0.3f,
                                                    {},
                                                    {{0.02f, 0.5f}, {0.5f, 0.5f}}},
                                           FillCase{"not a number is empty",
                                                    FillMethod::Vertical,
                                                    FillOrigin::Bottom,
                                                    true,
                                                    std::nanf(""),
                                                    {},
                                                    {{0.5f, 0.98f}, {0.5f, 0.5f}}},
                                           FillCase{"half from bottom",
                                                    FillMethod::Vertical,
                                                    FillOrigin::Bottom,
                                                    true,
                                                    0.5f,
                                                    {{0.5f, 0.9f}},
                                                    {{0.5f, 0.1f}}},
                                           FillCase{"third from top",
                                                    FillMethod::Vertical,
                                                    FillOrigin::Top,
                                                    true,
                                                    0.3f,
                                                    {{0.5f, 0.1f}},
                                                    {{0.5f, 0.5f}, {0.5f, 0.9f}}},
                                           FillCase{"radial quarter from top, clockwise",
                                                    FillMethod::Radial,
                                                    FillOrigin::Top,
                                                    true,
                                                    0.25f,
                                                    {{0.75f, 0.25f}},
                                                    {{0.25f, 0.25f}, {0.25f, 0.75f}, {0.75f, 0.75f}}},
                                           FillCase{"radial quarter from top, counter-clockwise",
                                                    FillMethod::Radial,
                                                    FillOrigin::Top,
                                                    false,
                                                    0.25f,
                                                    {{0.25f, 0.25f}},
                                                    {{0.75f, 0.25f}, {0.75f, 0.75f}}},
                                           FillCase{"radial half from bottom, clockwise",
                                                    FillMethod::Radial,
                                                    FillOrigin::Bottom,
                                                    true,
                                                    0.5f,
                                                    {{0.2f, 0.3f}, {0.2f, 0.7f}},
                                                    {{0.8f, 0.3f}, {0.8f, 0.7f}}},
                                           FillCase{"radial full",
                                                    FillMethod::Radial,
                                                    FillOrigin::Left,
                                                    true,
                                                    1.0f,
                                                    {{0.1f, 0.1f}, {0.9f, 0.9f}, {0.1f, 0.9f}},
                                                    {}},
                                           FillCase{"no fill method ignores the amount",
                                                    FillMethod::None,
                                                    FillOrigin::Left,
                                                    true,
                                                    0.0f,
                                                    {{0.1f, 0.5f}, {0.9f, 0.5f}},
                                                    {}}),
                         ebtest::ParamName());

// Radial fills have a program of their own: switching to it and back keeps
// the painter's order, and quads after the switch still share a draw.
TEST_F(GlTest, RadialFillsKeepThePaintersOrderAmongPlainQuads) {
    // A full-frame red base, so any part that later quads leave uncovered reads as red rather than
    // as the clear colour.
    list.image({{0, 0, kW, kH}, {1, 0, 0, 1}});
    list.image({{kW * 0.25f, kH * 0.25f, kW * 0.5f, kH * 0.5f},
                {0, 1, 0, 1},
                {},
                FillMethod::Radial,
                0.5f,
                FillOrigin::Top});
    // Lies across the line between the swept and the unswept half, so it must cover both the green
    // and the red.
    list.image({{kW * 0.45f, kH * 0.45f, kW * 0.1f, kH * 0.1f}, {0, 0, 1, 1}});
    list.image({{kW * 0.9f, kH * 0.9f, kW * 0.1f, kH * 0.1f}, {0, 0, 1, 1}});
    // One for the red quad, one for the radial, one for the two blue quads. Merging all plain
    // quads would save a draw but put the blue centre under the radial or the red base over it.
    EXPECT_EQ(draw().drawCalls, 3);
    auto px = window.readPixels();
    EXPECT_EQ(pixelAt(px, 0.1f, 0.1f), (std::array<int, 3>{255, 0, 0}));
    // The rect spans 0.25 to 0.75, and half a turn clockwise from the top covers its right side, x
    // above 0.5.
    EXPECT_EQ(pixelAt(px, 0.65f, 0.5f), (std::array<int, 3>{0, 255, 0})) << "the swept half";
    EXPECT_EQ(pixelAt(px, 0.35f, 0.5f), (std::array<int, 3>{255, 0, 0})) << "the half left out";
    EXPECT_EQ(pixelAt(px, 0.5f, 0.5f), (std::array<int, 3>{0, 0, 255}));
    EXPECT_EQ(pixelAt(px, 0.95f, 0.95f), (std::array<int, 3>{0, 0, 255}));
}

TEST_F(GlTest, TextIsRasterisedOnceAndTintedAfter) {
    if (!renderer.text().hasFont()) GTEST_SKIP() << "no font";
    UiText t{"Gems 42",      32,
             {1, 1, 1, 1},   {0, 0, static_cast<float>(kW), static_cast<float>(kH)},
             HAlign::Center, VAlign::Middle};
    list.text(t);
    EXPECT_EQ(draw().textsRasterised, 1);
    auto px = window.readPixels();
    int lit = 0;
    // About 60 samples along the middle row. Strokes are thin and their place depends on the font,
    // so the test counts lit samples instead of naming any.
    for (float x = 0.2f; x < 0.8f; x += 0.01f)
        lit += pixelAt(px, x, 0.5f)[0] > 128;
    EXPECT_GT(lit, 5) << "glyphs cross the middle of the frame";
    EXPECT_TRUE(isBlack(px, 0.5f, 0.05f));

    // A new colour or alpha is a tint, not a new texture.
    std::get<UiText>(list.ui[0]).color = {1, 0.2f, 0.2f, 0.5f};
    // The cached texture must not depend on colour, or a fading text would be rasterised again in
    // each frame.
    EXPECT_EQ(draw().textsRasterised, 0);
    // The recoloured text reuses its entry. The changed string below needs one of its own.
    EXPECT_EQ(renderer.text().size(), 1u);
    std::get<UiText>(list.ui[0]).text = "Gems 43";
    EXPECT_EQ(draw().textsRasterised, 1);

    // Texts nobody draws any more are dropped.
    renderer.text().setLimits(2, 100);
    // With no text left in the list, the four draws give the cache frames in which its entries go
    // unused. Both strings drawn above must be gone afterwards.
    list.ui.clear();
    for (int i = 0; i < 4; ++i)
        draw();
    EXPECT_EQ(renderer.text().size(), 0u);
}

TEST_F(GlTest, HugeTextsAreCutToWhatATextureHoldsAndCachedByTheCut) {
    if (!renderer.text().hasFont()) GTEST_SKIP() << "no font";
    eb::log::startCapture();
    // 50u << 20 is 52,428,800 characters on one line, which tests the width. The second is a
    // single word far longer than a line, followed by a short one, which tests wrapping.
    struct Case {
        std::string text;
        bool wrap;
    } cases[] = {{std::string(50u << 20, 'W'), false}, {std::string(100000, 'w') + " end", true}};
    for (auto& c : cases) {
        list.ui.clear();
        // The cache lets go of its textures before each case, so that the first draw has to
        // rasterise.
        renderer.text().releaseTextures();
        list.text(UiText{
            c.text, 48, {1, 1, 1, 1}, {0, 0, float(kW), float(kH)}, HAlign::Left, VAlign::Top, c.wrap});
        EXPECT_EQ(draw().textsRasterised, 1);
        EXPECT_EQ(draw().textsRasterised, 0) << "the cut text is found in the cache";
        // Asks with the uncut text, so the cache has to apply the same cut to find the entry. The
        // wrap width must match the drawn box: kW when wrapping, 0 when not.
        const TextTexture* tex = renderer.text().get(c.text, 48, c.wrap ? kW : 0);
        ASSERT_NE(tex, nullptr);
        EXPECT_LE(tex->width, TextCache::kMaxPixels);
        EXPECT_LE(tex->height, TextCache::kMaxPixels);
    }
    int warnings = 0;
    for (auto& line : eb::log::captured())
        warnings += line.text.find("was cut to") != std::string::npos;
    // One warning for each case, although each text was looked up three times: finding the cut
    // text again must not repeat it.
    EXPECT_EQ(warnings, 2);
    eb::log::stopCapture();
    // Never inside a character: 4095 ASCII bytes, then a two-byte one across the limit.
    std::string accented = std::string(TextCache::kMaxBytes - 1, 'a') + "\xC3\xA9";
    // The string is one byte over the limit. Cutting at the limit would keep the first byte of the
    // accented letter alone, which is not valid UTF-8, so the cut steps back one byte.
    EXPECT_EQ(TextCache::bounded(accented).size(), TextCache::kMaxBytes - 1);
}

TEST_F(GlTest, PictureIsUploadedOnceAndTintsTheImage) {
    // 2x1: left pixel white, right pixel transparent.
    Picture pic = makePicture("test", 2, 1, {255, 255, 255, 255, 255, 255, 255, 0});
    list.image({{0, 0, static_cast<float>(kW), static_cast<float>(kH)}, {0, 1, 0, 1}, pic});
    EXPECT_EQ(draw().textureUploads, 1);
    EXPECT_TRUE(pic->rgba.empty()) << "the driver holds the pixels now";
    // The pixels were released after the first upload, so this draw can only work from the
    // existing texture.
    EXPECT_EQ(draw().textureUploads, 0);
    auto px = window.readPixels();
    // White times the green tint gives green with no red. Both samples sit near the outer edges,
    // away from the middle where filtering could mix the two pixels.
    EXPECT_GT(pixelAt(px, 0.1f, 0.5f)[1], 200);
    EXPECT_EQ(pixelAt(px, 0.1f, 0.5f)[0], 0);
    EXPECT_TRUE(isBlack(px, 0.9f, 0.5f));
}

TEST_F(GlTest, PictureChangedInPlaceKeepsItsPixelsAndIsUploadedAgain) {
    // A video's frame: its pixels are rewritten and its version bumped.
    auto frame = std::make_shared<PictureData>();
    frame->width = 1;
    frame->height = 1;
    frame->rgba = {255, 0, 0, 255};
    frame->version = 1;
    list.image({{0, 0, static_cast<float>(kW), static_cast<float>(kH)}, {1, 1, 1, 1}, frame});
    EXPECT_EQ(draw().textureUploads, 1);
    // Unlike the picture in the test above, a versioned one keeps its pixels after upload, because
    // its owner goes on writing to them.
    ASSERT_EQ(frame->rgba.size(), 4u);
    EXPECT_GT(pixelAt(window.readPixels(), 0.5f, 0.5f)[0], 200);
    frame->rgba = {0, 0, 255, 255};
    // The list still points to this same PictureData, so the new version number is what marks the
    // texture as out of date.
    ++frame->version;
    EXPECT_EQ(draw().textureUploads, 1);
    auto px = window.readPixels();
    EXPECT_LT(pixelAt(px, 0.5f, 0.5f)[0], 50);
    EXPECT_GT(pixelAt(px, 0.5f, 0.5f)[2], 200);
}

// Liquids move with the frame's clock and nothing else does: the surface's
// waves change its pixels from one moment to the next; a box beside it, drawn
// with the plain program after it, stays as it was.
TEST_F(GlTest, LiquidSurfacesMoveWithTimeAndLeaveOtherMeshesAlone) {
    list.camera.position = {0, 12, -14};
    list.camera.rotation = Quat::euler({40, 0, 0});
    list.mesh(MeshKind::Surface, Mat4::scale({60, 1, 60}), {0.8f, 0.25f, 0, 1}, Shading::Lava,
              {0.3f, 0.05f, 0, 1});
    // The camera looks down 40 degrees from height 12. Falling 9 units to height 3 takes 9 /
    // sin(40) = 14 units along the view, which is 10.7 forward, at z -3.3. The box therefore sits
    // on the centre of the frame, where it is sampled below.
    list.mesh(MeshKind::Box, Mat4::trs({0, 3, -3.3f}, {}, {2, 2, 2}), {0.2f, 0.4f, 1, 1});
    auto frameAt = [&](float t) {
        list.time = t;
        draw();
        return window.readPixels();
    };
    auto a = frameAt(0), b = frameAt(1.7f);
    int changed = 0;
    // Sixteen points in the lower part of the frame, left and right of the box. Half of them must
    // change; a wave can leave the same colour at a point by chance.
    for (float y : {0.65f, 0.75f, 0.85f, 0.95f})
        for (float x : {0.1f, 0.3f, 0.7f, 0.9f})
            changed += pixelAt(a, x, y) != pixelAt(b, x, y);
    EXPECT_GE(changed, 8) << "the lava churns";
    EXPECT_GT(pixelAt(a, 0.1f, 0.9f)[0], pixelAt(a, 0.1f, 0.9f)[2] + 60) << "and keeps its colour";
    auto box = pixelAt(a, 0.5f, 0.5f);
    EXPECT_GT(box[2], box[0] + 40) << "the box is drawn with its own colour";
    // Exact equality: the clock must not reach the plain program, nor may state left by the
    // liquid's program alter the box.
    EXPECT_EQ(box, pixelAt(b, 0.5f, 0.5f));
}

} // namespace
} // namespace eb
