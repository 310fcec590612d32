// Reading an ad server's answer: a 4 KB InLine response with three media files, parsed and a creative chosen.
#include "platform/services/vast.hpp"
#include "tests/support/vast_samples.hpp"

#include <benchmark/benchmark.h>

static void BM_VastParse(benchmark::State& state) {
    const std::string xml = ebtest::inlineVast("https://ads.emberball.example/v1");
    for (auto _ : state) {
        eb::services::vast::Response r;
        std::string error;
        bool ok = eb::services::vast::parse(xml, r, error);
        const auto* media =
            ok && !r.ads.empty() ? eb::services::vast::chooseMedia(r.ads[0], 1920, 1080) : nullptr;
        benchmark::DoNotOptimize(media);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * xml.size()));
    state.counters["bytes"] = static_cast<double>(xml.size());
}
BENCHMARK(BM_VastParse);
