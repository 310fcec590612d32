/*
 * Keeps the one sink in a static slot that starts with a recording sink; the recorded events live
 * in a separate static list, so they stay readable after another sink is installed.
 */
#include "platform/services/analytics.hpp"

namespace eb::services {

namespace {
std::vector<AnalyticsEvent>& recorded() {
    static std::vector<AnalyticsEvent> events;
    return events;
}

class RecordingSink final : public AnalyticsSink {
public:
    AnalyticsResult send(const std::string& name, const nlohmann::json& params) override {
        // Null params count as an empty object, so a recorded event holds an object whichever was
        // passed.
        if (name.empty() || !(params.is_object() || params.is_null())) return AnalyticsResult::InvalidEvent;
        recorded().push_back({name, params.is_null() ? nlohmann::json::object() : params});
        return AnalyticsResult::Ok;
    }
};

std::unique_ptr<AnalyticsSink>& slot() {
    static std::unique_ptr<AnalyticsSink> sink = std::make_unique<RecordingSink>();
    return sink;
}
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

AnalyticsSink& analytics() {
    return *slot();
}

std::unique_ptr<AnalyticsSink> installAnalytics(std::unique_ptr<AnalyticsSink> sink) {
    // The old sink is moved out first and handed to the caller; a reference taken earlier from
    // analytics() lasts only as long as the caller keeps it.
    auto previous = std::move(slot());
    slot() = sink ? std::move(sink) : std::make_unique<RecordingSink>();
    return previous;
}

const std::vector<AnalyticsEvent>& recordedAnalytics() {
    return recorded();
}
void clearRecordedAnalytics() {
    recorded().clear();
}

} // namespace eb::services
