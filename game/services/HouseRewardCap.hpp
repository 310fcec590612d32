#pragma once
// Gems for house ads (the game's own, shown when no ad network fills) are
// limited to a few a day: without it a reward button pays out without end
// for a few seconds of the game's own pictures. Stored, so a restart does
// not reset it; the day is the device's local date.
#include <string>
#include <string_view>

namespace GameServices::houseRewards {

// "houseAdRewardsPerDay" (default 3).
int perDay();
// The local date as YYYY-MM-DD.
std::string today();
// House-ad rewards taken today.
int takenToday();
bool capped();
// One more taken today.
void take();

inline constexpr std::string_view kDay = "HouseRewardDay";
inline constexpr std::string_view kTaken = "HouseRewardsTaken";

} // namespace GameServices::houseRewards
