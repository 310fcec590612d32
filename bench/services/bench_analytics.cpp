// Analytics: what one event costs the frame that sends it.
#include "platform/core/log.hpp"
#include "platform/services/analytics_queue.hpp"

#include <benchmark/benchmark.h>
#include <filesystem>
#include <unistd.h>

namespace {

// One rewarded-ad event, as the game sends it, into the real queue (stored by
// its worker meanwhile, no collector).
void BM_AnalyticsEvent(benchmark::State& state) {
    eb::log::setLevel(eb::LogLevel::Error);
    auto dir = std::filesystem::temp_directory_path() / ("eb_bench_analytics_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    nlohmann::json params{{"rewarded", true}, {"placement_id", "rewardedVideo"}, {"Revive_Content", false}};
    {
        eb::services::AnalyticsQueueConfig config;
        config.dataDir = dir;
        eb::services::AnalyticsQueue queue(config);
        for (auto _ : state)
            benchmark::DoNotOptimize(queue.send("ad_start", params));
        state.counters["dropped"] = static_cast<double>(queue.stats().dropped);
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_AnalyticsEvent);

} // namespace
