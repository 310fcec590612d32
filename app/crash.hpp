#pragma once
// Crash reports a player can send: a fatal signal writes a short report
// (version, build-id, scene, frame, backtrace) to the data folder and says where on
// stderr, then the process ends as the signal would have ended it.
#include <filesystem>
#include <string>

// The program's GNU build-id in hex ("" when it has none): the key of its
// detached debug symbols (/usr/lib/debug/.build-id/xx/rest.debug).
const char* programBuildId();
void installCrashReports(const std::filesystem::path& dataDir, const char* version);
// What the report says the game was doing; cheap enough for every frame.
void crashContext(const std::string& scene, long long frame);
