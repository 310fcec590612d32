#include "game/flow/LoadScenes.hpp"

#include "game/core/names.hpp"
#include "platform/core/log.hpp"

#include <algorithm>

std::string worldMenuOf(const std::string& currentLevel) {
    int world = scenes::worldOfLevel(currentLevel);
    for (std::size_t i = 0; i < scenes::Intro.size(); ++i)
        if (currentLevel == scenes::Intro[i]) world = static_cast<int>(i) + 1;
    if (currentLevel == scenes::FinalBoss) world = 4;
    return world == 0 ? std::string() : std::string(scenes::MainMenu[static_cast<std::size_t>(world - 1)]);
}

void LoadScenes::start() {
    loadScene = eb::prefs().getString(keys::CurrentLevel);
    // Flags first, in this order, then the world of the current level.
    if (isIntro)
        levelToLoad = scenes::Start;
    else if (isSelectLevel)
        levelToLoad = scenes::LevelSelect[0];
    else if (isStore)
        levelToLoad = scenes::Store;
    else if (isBoss)
        levelToLoad = scenes::MainMenu[3];
    else if (auto menu = worldMenuOf(loadScene); !menu.empty())
        levelToLoad = menu;
}

void LoadScenes::LoadLevel() {
    startRoutine(SceneLoader());
}

eb::Routine LoadScenes::SceneLoader() {
    if (isRetry) {
        // Retry is offered on the pause panel, where game time stands still.
        float left = secToWait;
        do {
            co_await eb::NextFrame{};
            left -= eb::time().unscaledDeltaTime;
        } while (left > 0);
        eb::time().timeScale = 1;
        eb::engine().loadScene(eb::engine().sceneBuildIndex());
        co_return;
    }
    co_await eb::WaitSeconds{secToWait};
    // Read again: a completed level has stored its next level since start.
    loadScene = eb::prefs().getString(keys::CurrentLevel);
    eb::engine().loadScene(isLevel ? playableLevel(loadScene) : levelToLoad);
}

std::string playableLevel(const std::string& currentLevel) {
    auto& engine = eb::engine();
    if (engine.buildIndexOf(currentLevel) >= 0) return currentLevel;
    // An older install or a hand-edited store can name a scene the game does
    // not have; the player gets the start of this world instead of a dead PLAY.
    int world = std::max(scenes::worldOfScene(engine.sceneName()), 1);
    std::string fallback = scenes::levelName(scenes::firstLevelOfWorld(world));
    if (engine.buildIndexOf(fallback) < 0) fallback = scenes::FirstLevel;
    eb::log::warning("Current level \"" + currentLevel + "\" is not a scene of the game; playing \"" +
                     fallback + "\" instead");
    return fallback;
}

void LoadScenes::reflect(eb::TypeBuilder<LoadScenes>& t) {
    t.field("levelToLoad", &LoadScenes::levelToLoad)
        .field("secToWait", &LoadScenes::secToWait)
        .field("isLevel", &LoadScenes::isLevel)
        .field("isStore", &LoadScenes::isStore)
        .field("isIntro", &LoadScenes::isIntro)
        .field("isBoss", &LoadScenes::isBoss)
        .field("isSelectLevel", &LoadScenes::isSelectLevel)
        .field("isRetry", &LoadScenes::isRetry)
        .field("loadScene", &LoadScenes::loadScene)
        .op("LoadLevel", &LoadScenes::LoadLevel)
        .routine("SceneLoader", &LoadScenes::SceneLoader);
}
