/*
 * Sends a single "game_start" event with an empty parameter object at initialization, then logs
 * that it ran.
 */
#include "game/services/AnalyticService.hpp"

#include "platform/core/log.hpp"
#include "platform/services/analytics.hpp"

namespace GameServices {
void AnalyticService::Initialize() {
    eb::services::analytics(*this).send("game_start", nlohmann::json::object());
    eb::log::info("Analytics Service Manager iS ON");
}
} // namespace GameServices
