#pragma once
// Searches for presses that win a level from a fresh data folder and
// returns them as a replay.
#include "app/replay.hpp"
#include "app/session.hpp"

struct AutoplayResult {
    bool won = false;
    Replay replay;
    int attempts = 0;
    std::string message;
};

AutoplayResult autoplay(const SessionSetup& setup, double dt, long long maxFrames);
