#pragma once
// The level-tuning bot: searches presses that win a level from a fresh data
// folder, centres them in their windows, and measures how much a win
// survives imprecise fingers. Each play is a session of its own.
#include "app/replay.hpp"
#include "app/session.hpp"

#include <filesystem>
#include <vector>

// Where and how each play of a level starts; every play empties `data` first.
struct LevelSetup {
    std::filesystem::path content, data;
    std::uint64_t seed = 0;
    std::string scene;
};

struct AutoplayResult {
    bool won = false;
    Replay replay;
    int attempts = 0;
    std::string message;
};

// Stretches where the ball must be in the air: gaps between floors and the
// fronts of raised floors, read from the loaded scene.
struct Leap {
    float from, to;
};
std::vector<Leap> leapsOf(eb::Engine& e);
// The simple player: jumps shortly before each leap and again when sinking
// over one. True when it presses on this frame.
bool policyPress(eb::Engine& e, const std::vector<Leap>& leaps, long long frame, long long& lastPress);

AutoplayResult autoplay(const LevelSetup& setup, double dt, long long maxFrames);

// Moves each press of a win to the middle of the frames it still wins from.
std::set<long long> centrePresses(const LevelSetup& setup, std::set<long long> presses, double dt,
                                  long long maxFrames, int& attempts);

// Moves presses to where the win best survives every press being moved at
// once (part of centrePresses).
std::set<long long> steadyPresses(const LevelSetup& setup, std::set<long long> presses, double dt,
                                  long long maxFrames, int& attempts);

// Plays the presses from a fresh data folder for at most maxFrames frames.
Outcome playPresses(const LevelSetup& setup, const std::set<long long>& presses, double dt,
                    long long maxFrames);

// How much a win survives imprecise fingers: the replay played `trials` times
// with every press moved by a random -shift..+shift frames (fixed seeds: trial i
// always moves the same way).
struct Forgiveness {
    int trials = 0, wins = 0;
    bool exactWins = false; // the replay as recorded
    double percent() const { return trials ? 100.0 * wins / trials : 0; }
};
Forgiveness forgiveness(const LevelSetup& setup, const Replay& replay, int trials, int shift = 2);
// The curve's other two measures of a winning replay, in frames: how long a
// ball that is never pressed lives (`survived`, at most the replay's length),
// and how many frames of the recorded win the ball spends on fire.
struct RunShares {
    long long length = 0;              // frames of the replay
    long long survived = 0;            // untouched
    long long played = 0, burning = 0; // the win as recorded, up to its end
    bool untouchedLost = false, exactWins = false;
    double untouchedPercent() const { return length ? 100.0 * survived / length : 0; }
    double feverPercent() const { return played ? 100.0 * burning / played : 0; }
};
RunShares runShares(const LevelSetup& setup, const Replay& replay);
// The presses of trial `trial`.
std::set<long long> shiftedPresses(const std::set<long long>& presses, int trial, int shift);
