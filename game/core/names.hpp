#pragma once
// Names the game shares: stored keys, tags and scene names.
#include <array>
#include <string>
#include <string_view>

namespace keys {
inline constexpr std::string_view CurrentLevel = "CurrentLevel";
inline constexpr std::string_view GemScore = "GemScore";
inline constexpr std::string_view HighScore = "HighScore";
inline constexpr std::string_view FirstRun = "FirstRun";
inline constexpr std::string_view GetLevelName = "GetLevelName";
inline constexpr std::string_view NewLevelll = "NewLevelll";
inline constexpr std::string_view IsVibrationOn = "IsVibrationOn";
inline constexpr std::string_view LevelSelectActive = "LevelSelectActive";
inline constexpr std::string_view HowToPlay = "HowToPlay";
inline constexpr std::string_view NoTimes = "NoTimes";
inline constexpr std::string_view MusicVolume = "MusicVolume";
inline constexpr std::string_view FXVolume = "FXVolume";
inline constexpr std::string_view VoiceVolume = "VoiceVolume";
// The furthest level reached (its number, 40 for the final boss), which the
// level select opens up to. "CurrentLevel" is only where the player resumes,
// and a menu can move it back.
inline constexpr std::string_view LevelReached = "LevelReached";
// The player's privacy choices: 1 yes, 0 no, absent when never asked.
inline constexpr std::string_view AnalyticsConsent = "AnalyticsConsent";
inline constexpr std::string_view AdsPersonalised = "AdsPersonalised";
} // namespace keys

namespace tags {
inline constexpr std::string_view Player = "Player";
inline constexpr std::string_view Enemy = "Enemy";
inline constexpr std::string_view KillZone = "KillZone";
inline constexpr std::string_view KillZoneFloor = "KillZoneFloor";
inline constexpr std::string_view Floor = "Floor";
inline constexpr std::string_view FireSpawnPoint = "FireSpawnPoint";
inline constexpr std::string_view W1OST = "W1OST";
inline constexpr std::string_view W2OST = "W2OST";
inline constexpr std::string_view W3OST = "W3OST";
} // namespace tags

namespace scenes {
inline constexpr std::string_view Start = "Start";
inline constexpr std::array<std::string_view, 4> MainMenu = {"MainMenuW1", "MainMenuW2", "MainMenuW3",
                                                             "MainMenuW4"};
inline constexpr std::array<std::string_view, 4> LevelSelect = {"WORLD 1 LEVELS", "WORLD 2 LEVELS",
                                                                "WORLD 3 LEVELS", "WORLD 4 LEVELS"};
inline constexpr std::array<std::string_view, 4> WorldMenu = {"WorldMenuW1", "WorldMenuW2", "WorldMenuW3",
                                                              "WorldMenuW4"};
inline constexpr std::string_view Store = "Store";
inline constexpr std::array<std::string_view, 4> Intro = {"W1 Intro Anim", "World 2 Intro", "World 3 Intro",
                                                          "World 4 Intro"};
inline constexpr std::string_view FinalBoss = "Level 40 Anim";
inline constexpr std::string_view FinalBossDeath = "Level 40 Anim Death Scene";
inline constexpr std::string_view EndCredits = "EndCredits";
// "Level 1" to "Level 39" are the playable levels.
inline constexpr std::string_view FirstLevel = "Level 1";
inline constexpr int kLastPlayableLevel = 39;
inline constexpr int kFinalBossLevel = 40;
// World (1..4) of a playable level name, 0 when the name is not one.
int worldOfLevel(std::string_view scene);
// Number of a playable level (1..39) or of the final boss (40); 0 otherwise.
int levelNumber(std::string_view scene);
// "Level N" (the final boss's own name for 40); "" outside 1..40.
std::string levelName(int number);
// First level number of a world (1, 11, 21, 31).
int firstLevelOfWorld(int world);
// The world a scene belongs to: its levels, intro, menus and level select;
// 0 for the scenes of no world.
int worldOfScene(std::string_view scene);
} // namespace scenes
