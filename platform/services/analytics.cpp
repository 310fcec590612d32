#include "platform/services/analytics.hpp"

#include "platform/core/engine.hpp"

namespace eb::services {

namespace {
class NoAnalytics final : public AnalyticsSink {
public:
    AnalyticsResult send(const std::string&, const nlohmann::json&) override {
        return AnalyticsResult::Disabled;
    }
};
} // namespace

const char* toString(AnalyticsResult result) {
    switch (result) {
    case AnalyticsResult::Ok:
        return "Ok";
    case AnalyticsResult::Disabled:
        return "Disabled";
    case AnalyticsResult::InvalidEvent:
        return "InvalidEvent";
    case AnalyticsResult::NotStarted:
        return "NotStarted";
    }
    return "Unknown";
}

AnalyticsSink& analytics(Engine& engine) {
    static NoAnalytics none;
    AnalyticsSink* lent = engine.service<AnalyticsSink>();
    return lent ? *lent : none;
}

AnalyticsSink& analytics(const Component& component) {
    return analytics(engineOf(component));
}

AnalyticsResult RecordingAnalytics::send(const std::string& name, const nlohmann::json& params) {
    if (name.empty() || !(params.is_object() || params.is_null())) return AnalyticsResult::InvalidEvent;
    events_.push_back({name, params.is_null() ? nlohmann::json::object() : params});
    return AnalyticsResult::Ok;
}

} // namespace eb::services
