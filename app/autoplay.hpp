#pragma once
// Searches for presses that win a level from a fresh data folder and
// returns them as a replay.
#include "app/replay.hpp"
#include "app/session.hpp"

#include <vector>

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

AutoplayResult autoplay(const SessionSetup& setup, double dt, long long maxFrames);
