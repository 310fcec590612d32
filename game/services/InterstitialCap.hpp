#pragma once
// How often the game-over advertisement may be filled, the way an ad
// network caps an interstitial: none in a player's first minutes of play or
// first game overs, then at most one every few game overs. A capped
// placement is simply not ready. The numbers are settings; what the cap
// counts is stored, so it holds across runs.
#include <string_view>

namespace GameServices::interstitialCap {

struct Rules {
    float graceSeconds = 300; // "interstitialGraceSeconds": seconds of play before the first
    int graceGameOvers = 3;   // "interstitialGraceGameOvers": game overs before the first
    int everyGameOvers = 3;   // "interstitialEveryGameOvers": game overs from one to the next
};
Rules rules();

// Seconds of level play, counted while a level runs.
void addPlayTime(float seconds);
// Counts a game over; true when this one may be filled.
bool countGameOver();
// The advertisement of this game over was shown: the next waits `everyGameOvers`.
void shown();

inline constexpr std::string_view kPlaySeconds = "AdCapPlaySeconds";
inline constexpr std::string_view kGameOvers = "AdCapGameOvers";
inline constexpr std::string_view kSinceShown = "AdCapSinceShown";

} // namespace GameServices::interstitialCap
