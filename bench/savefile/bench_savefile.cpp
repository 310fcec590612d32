/*
 * Times encoding and decoding of one five-ball save as bytes in memory. The write case encodes the
 * same data on each pass; the read case encodes once before timing, then decodes those bytes
 * repeatedly.
 */
#include "game/shop/savefile/savefile.hpp"
#include "tests/support/five_balls.hpp"

#include <benchmark/benchmark.h>

namespace sf = eb::savefile;

static void BM_SaveWrite5(benchmark::State& state) {
    const sf::SaveData data = ebtest::fiveBalls();
    for (auto _ : state) {
        auto bytes = sf::encodeSave(data, sf::kDefaultLibraryName);
        benchmark::DoNotOptimize(bytes.data());
    }
}
BENCHMARK(BM_SaveWrite5);

static void BM_SaveRead5(benchmark::State& state) {
    const auto bytes = sf::encodeSave(ebtest::fiveBalls(), sf::kDefaultLibraryName);
    for (auto _ : state) {
        sf::DecodeResult r = sf::decodeSave(bytes);
        benchmark::DoNotOptimize(&r);
    }
}
BENCHMARK(BM_SaveRead5);
