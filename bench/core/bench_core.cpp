// Engine core: per-frame dispatch, scene loading and the preferences store.
#include "game/register.hpp"
#include "platform/core/engine.hpp"
#include "platform/core/log.hpp"
#include "tests/support/temp_dir.hpp"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <unistd.h>

namespace {

// Does almost nothing per update, so the dispatch benchmark measures the cost of reaching each
// object and not the work done there.
class Tick : public eb::Behaviour {
public:
    int n = 0;
    float speed = 1;
    void update() override { ++n; }
    static void reflect(eb::TypeBuilder<Tick>& t) { t.field("speed", &Tick::speed); }
};

// The folder is declared before the engine that is given paths inside it, so the engine is
// destroyed first.
struct BenchWorld {
    ebtest::TempDir dir{"bench_core"};
    eb::Engine engine{{dir / "content", dir / "data", 1}};
    BenchWorld() {
        eb::log::setLevel(eb::LogLevel::Error);
        // Scenes name their components by string, so types are registered here, before a benchmark
        // loads one.
        registerGameTypes(engine);
        engine.types().add<Tick>("Tick");
    }
};

// Builds a row of objects along X with alternating tags: object 3 stands at x = 4.5, is turned 3
// degrees and is tagged "Enemy". Each carries a Tick and a Mesh.
eb::Json sceneOf(int count) {
    eb::Json objs = eb::Json::array();
    for (int i = 0; i < count; ++i)
        objs.push_back(
            {{"name", "Obj" + std::to_string(i)},
             {"tag", i % 2 ? "Enemy" : "Floor"},
             {"position", {i * 1.5, 0, 0}},
             {"rotation", {0, i % 360, 0}},
             {"components", {{{"type", "Tick"}, {"speed", 2.5}}, {{"type", "Mesh"}, {"color", "#ff8800"}}}}});
    return {{"objects", objs}};
}

} // namespace

static void BM_EachFrameDispatch(benchmark::State& state) {
    BenchWorld w;
    w.engine.loadSceneFromJson(sceneOf(10000), "Bench", 0, "bench.json");
    w.engine.frame(1.0f / 60); // first-frame steps
    // Only the each-frame step is timed: one call per object.
    for (auto _ : state)
        w.engine.frame(0);
    // The factor must match the object count passed to sceneOf above, or the items-per-second
    // figure is wrong.
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_EachFrameDispatch)->Unit(benchmark::kMicrosecond);

static void BM_LoadScene2000(benchmark::State& state) {
    BenchWorld w;
    std::filesystem::create_directories(w.dir / "content" / "scenes");
    {
        // Writing and closing the file happens before the timed loop, so generating the JSON text
        // isn't measured.
        std::FILE* f = std::fopen((w.dir / "content" / "scenes" / "Big.json").c_str(), "w");
        std::string text = sceneOf(2000).dump(1);
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    w.engine.setSceneList({{"Big", w.dir / "content" / "scenes" / "Big.json"}});
    for (auto _ : state) {
        if (!w.engine.loadSceneNow("Big")) state.SkipWithError("load failed");
    }
}
BENCHMARK(BM_LoadScene2000)->Unit(benchmark::kMillisecond);

static void BM_PrefsReadWrite(benchmark::State& state) {
    eb::Prefs p;
    p.setInt("GemScore", 1);
    int v = 0;
    for (auto _ : state) {
        // Each read depends on the write before it: the first pass reads 1 and stores 2, the next
        // reads 2 and stores 3.
        v = p.getInt("GemScore") + 1;
        p.setInt("GemScore", v);
        benchmark::DoNotOptimize(v);
    }
}
BENCHMARK(BM_PrefsReadWrite);
