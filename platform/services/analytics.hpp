#pragma once
// Analytics events leave the game through one sink. send() returns at once;
// the durable queue and the upload run elsewhere. The default sink records
// what it is sent (tests assert on it); the game's start-up installs the real
// one.
#include <nlohmann/json.hpp>

#include <memory>
#include <string>
#include <vector>

namespace eb::services {

enum class AnalyticsResult { Ok, Disabled, InvalidEvent, NotStarted };

const char* toString(AnalyticsResult result);

struct AnalyticsEvent {
    std::string name;
    nlohmann::json params; // an object
};

// The player's answer to "share anonymous usage data?".
enum class AnalyticsConsent { Unasked, Granted, Refused };

class AnalyticsSink {
public:
    virtual ~AnalyticsSink() = default;
    virtual AnalyticsResult send(const std::string& name, const nlohmann::json& params) = 0;
    // The player's choice, as it changes. Refused stops recording and forgets
    // what is queued; until asked, events wait in memory only.
    virtual void setConsent(AnalyticsConsent) {}
    // True when the installation turned analytics off for good (whatever the player says).
    virtual bool optedOut() const { return false; }
};

// The sink every sender uses. Never null: a recording sink until one is installed.
AnalyticsSink& analytics();
// Installs a sink (null puts the recording sink back) and returns the one it replaced.
std::unique_ptr<AnalyticsSink> installAnalytics(std::unique_ptr<AnalyticsSink> sink);

// What the recording sink has been sent since the last clear.
const std::vector<AnalyticsEvent>& recordedAnalytics();
void clearRecordedAnalytics();

} // namespace eb::services
