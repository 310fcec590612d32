/*
 * Times eb::log::count for one text after 100 info calls with it, made while capturing at level
 * Off.
 */
#include "platform/core/log.hpp"

#include <benchmark/benchmark.h>

static void BM_LogCaptureCount(benchmark::State& state) {
    eb::log::setLevel(eb::LogLevel::Off);
    eb::log::startCapture();
    for (int i = 0; i < 100; ++i) eb::log::info("line");
    for (auto _ : state) benchmark::DoNotOptimize(eb::log::count("line"));
    eb::log::stopCapture();
}
BENCHMARK(BM_LogCaptureCount);
