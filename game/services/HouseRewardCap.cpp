/*
 * Holds a day string and a count in the preferences and compares the count with a setting. No step
 * resets the count at midnight: it reads as 0 once the stored day differs from today, and the next
 * take() overwrites both values.
 */
#include "game/services/HouseRewardCap.hpp"

#include "platform/core/engine.hpp"
#include "platform/core/log.hpp"

#include <chrono>
#include <ctime>

namespace GameServices::houseRewards {

int perDay() {
    const eb::Json& all = eb::engine().settings();
    auto it = all.find("houseAdRewardsPerDay");
    if (it == all.end()) return 3;
    if (!it->is_number_integer() || it->get<long long>() < 0 || it->get<long long>() > 1000) {
        eb::log::warning("settings.json: \"houseAdRewardsPerDay\" is " + it->dump() +
                         ", not a whole number from 0 to 1000; using 3");
        return 3;
    }
    return it->get<int>();
}

std::string today() {
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    char day[16];
    std::strftime(day, sizeof day, "%Y-%m-%d", &local);
    return day;
}

int takenToday() {
    auto& prefs = eb::prefs();
    return prefs.getString(kDay) == today() ? prefs.getInt(kTaken) : 0;
}

bool capped() {
    // A setting of 0 caps at once, since 0 >= 0.
    return takenToday() >= perDay();
}

void take() {
    // Read before the day is overwritten: with 3 left from yesterday, storing today first would
    // make this 3 and save 4 where 1 is due.
    const int taken = takenToday();
    auto& prefs = eb::prefs();
    prefs.setString(kDay, today());
    prefs.setInt(kTaken, taken + 1);
}

} // namespace GameServices::houseRewards
