#pragma once
// Recorded input: the presses of a session with what it takes to replay it
// exactly (seed, frame time, start scene). The format only ever grows.
//
//   emberball-replay 1
//   seed 7
//   dt 0.016666666666666666
//   scene Level 1
//   frames 1800
//   press 42
//   tap 90 640 600
//   end
//
// Version 2 added the closing "end" line, so a file cut short is refused;
// version 1 files without it still play, with a warning. Version 3 added
// taps: presses at a point of the 1280x720 screen.
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>

struct Replay {
    static constexpr int kVersion = 3;
    int version = kVersion;
    std::uint64_t seed = 0;
    double dt = 1.0 / 60.0;
    std::string scene;
    long long frames = 0;
    std::set<long long> presses;
    std::map<long long, std::pair<float, float>> taps;
    // Set by parse for a file that plays but deserves a word (an old format).
    std::string warning;

    std::string serialize() const;
    // False with a message naming the line when the file is not a replay.
    static bool parse(const std::string& text, Replay& out, std::string& error);
};

// Reads and parses a replay file; false with a message naming the file.
bool readReplay(const std::filesystem::path& file, Replay& out, std::string& error);
