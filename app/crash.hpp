#pragma once
// Crash reports a player can send: a fatal signal writes a short report
// (version, scene, frame, backtrace) to the data folder and says where on
// stderr, then the process ends as the signal would have ended it.
#include <filesystem>
#include <string>

void installCrashReports(const std::filesystem::path& dataDir, const char* version);
// What the report says the game was doing; cheap enough for every frame.
void crashContext(const std::string& scene, long long frame);
