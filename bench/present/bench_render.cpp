// One finished frame of a busy level: 300 meshes, 20 emitters of 200
// particles, a full HUD, at 1280x720.
#include "platform/core/log.hpp"
#include "platform/present/particles.hpp"
#include "platform/present/renderer.hpp"
#include "platform/present/window.hpp"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdlib>
#include <string>

namespace {

using namespace eb;

void buildScene(DrawList& d, float t) {
    d.meshes.clear();
    const MeshKind kinds[] = {MeshKind::Box,  MeshKind::Sphere, MeshKind::Cylinder, MeshKind::Capsule,
                              MeshKind::Cone, MeshKind::Torus,  MeshKind::Plane};
    for (int i = 0; i < 300; ++i) {
        float x = static_cast<float>(i / 6) * 2.5f, z = static_cast<float>(i % 6) * 1.6f - 4;
        MeshKind k = kinds[i % 7];
        Color c = hsv(static_cast<float>(i) * 0.07f, 0.5f, 0.95f, i % 10 == 0 ? 0.6f : 1.0f);
        d.mesh(k, Mat4::trs({x, 0.5f, z}, Quat::euler({0, t * 40 + static_cast<float>(i) * 9, 0}), {1, 1, 1}),
               c, i % 3 ? Shading::Lambert : Shading::Flat);
    }
}

void buildHud(DrawList& d, int frame, int w, int h, const Picture& icon) {
    d.ui.clear();
    const float W = static_cast<float>(w), H = static_cast<float>(h);
    const Color ink{1, 1, 1, 1}, shadow{0, 0, 0, 0.5f}, panel{0.1f, 0.1f, 0.2f, 0.5f};
    // The clock changes every frame: one text is rasterised per frame, as in play.
    d.text({"SCORE 12480", 34, ink, {24, 20, 400, 40}, HAlign::Left, VAlign::Top, false, shadow});
    d.text({std::to_string(frame / 60) + "." + std::to_string(frame % 60), 22, ink, {24, 62, 200, 30}});
    d.text({"248", 30, ink, {W - 150, 20, 120, 44}, HAlign::Right, VAlign::Middle, false, shadow});
    d.text({"LEVEL 7", 18, ink, {W / 2 - 100, 50, 200, 24}, HAlign::Center});
    d.text({"FEVER", 16, ink, {14, H - 44, 60, 24}, HAlign::Center});
    d.text({"TAP TO JUMP", 40, ink, {0, H - 110, W, 60}, HAlign::Center, VAlign::Middle, false, shadow});
    d.image({{W - 190, 20, 170, 48}, panel});
    d.image({{W - 182, 26, 36, 36}, ink, icon});
    d.image({{W / 2 - 210, 26, 420, 20}, panel});
    d.image({{W / 2 - 206, 30, 412, 12}, {1, 0.6f, 0.2f, 1}, {}, FillMethod::Horizontal, 0.6f});
    d.image({{28, H - 250, 26, 200}, panel});
    d.image({{32, H - 246, 18, 192}, {1, 0.3f, 0.1f, 1}, {}, FillMethod::Vertical, 0.7f, FillOrigin::Bottom});
    d.image({{W - 170, H - 180, 100, 100},
             {0.4f, 0.9f, 0.6f, 1},
             icon,
             FillMethod::Radial,
             0.7f,
             FillOrigin::Top});
}

void BM_RenderFrame(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    log::setLevel(LogLevel::Warning);
    Window window;
    WindowConfig cfg;
    cfg.vsync = false;
    cfg.finishFrames = true;
    std::string err;
    if (!window.open(cfg, &err)) {
        state.SkipWithError(("no GL context: " + err).c_str());
        return;
    }
    Renderer renderer;
    if (!renderer.init(window.gles(), &err)) {
        state.SkipWithError(err.c_str());
        return;
    }
    std::vector<std::uint8_t> px(64 * 64 * 4, 255);
    Picture icon = makePicture("icon", 64, 64, std::move(px));

    std::vector<ParticleSim> emitters;
    for (int i = 0; i < 20; ++i) {
        EmitterSettings s = i % 2 ? particle_presets::fire() : particle_presets::confetti();
        s.maxParticles = 200;
        s.rate = 600;
        s.burst = 0;
        s.duration = 0;
        s.lifetime = {1, 1};
        emitters.emplace_back(s, static_cast<std::uint32_t>(i + 1));
        emitters.back().play();
    }
    DrawList d;
    d.camera.position = {-8, 6, -2};
    d.camera.rotation = Quat::euler({20, 75, 0});
    d.camera.skyTop = {0.3f, 0.5f, 0.9f, 1};
    d.camera.skyHorizon = {1, 0.85f, 0.75f, 1};
    d.fog.enabled = true;

    const float dt = 1.0f / 60.0f;
    int frame = 0;
    auto step = [&] {
        float t = static_cast<float>(frame) * dt;
        window.pollEvents();
        d.particles.clear();
        for (std::size_t i = 0; i < emitters.size(); ++i) {
            emitters[i].update(dt,
                               {static_cast<float>(i) * 6.0f, 1.0f + std::sin(t + static_cast<float>(i)), 0});
            emitters[i].appendTo(d);
        }
        buildScene(d, t);
        buildHud(d, frame, window.width(), window.height(), icon);
        renderer.render(d, window.width(), window.height());
        window.present();
        ++frame;
    };
    for (int i = 0; i < 60; ++i)
        step(); // emitters full, texts cached
    for (auto _ : state)
        step();

    const FrameStats& st = renderer.stats();
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["draws"] = st.drawCalls;
    state.counters["meshes"] = st.opaqueInstances + st.transparentInstances;
    state.counters["triangles"] = st.triangles;
    state.counters["particles"] = st.particles;
    state.counters["ui"] = st.uiElements;
    renderer.shutdown();
}
BENCHMARK(BM_RenderFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

} // namespace
