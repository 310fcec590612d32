#pragma once
// Analytics events leave the game through one sink. send() returns at once;
// the durable queue and the upload run elsewhere. The game's session lends
// the real sink to its engine; tests lend a recording one.
#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

namespace eb {
class Engine;
class Component;
} // namespace eb

namespace eb::services {

enum class AnalyticsResult { Ok, Disabled, InvalidEvent, NotStarted };

const char* toString(AnalyticsResult result);

struct AnalyticsEvent {
    std::string name;
    nlohmann::json params; // an object
};

class AnalyticsSink {
public:
    virtual ~AnalyticsSink() = default;
    virtual AnalyticsResult send(const std::string& name, const nlohmann::json& params) = 0;
};

// The sink the engine's run lent it (eb::Lent<AnalyticsSink>). Never
// missing: without one, a sink that takes nothing (Disabled).
AnalyticsSink& analytics(Engine& engine);
// The one of the engine the component runs in.
AnalyticsSink& analytics(const Component& component);

// Keeps what it is sent, for tests and tools to read.
class RecordingAnalytics final : public AnalyticsSink {
public:
    AnalyticsResult send(const std::string& name, const nlohmann::json& params) override;
    const std::vector<AnalyticsEvent>& events() const { return events_; }
    void clear() { events_.clear(); }

private:
    std::vector<AnalyticsEvent> events_;
};

} // namespace eb::services
