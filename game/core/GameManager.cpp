#include "game/core/GameManager.hpp"

#include "game/core/LoadData.hpp"
#include "game/core/StarPickup.hpp"
#include "game/core/names.hpp"
#include "game/core/progress.hpp"
#include "game/hazards/DestroyByContact.hpp"
#include "game/services/AdService.hpp"
#include "game/services/InterstitialCap.hpp"
#include "game/shop/SaveLoad.hpp"
#include "platform/core/log.hpp"

namespace {
// Tolerates an unset reference, so a scene can leave panels or effects unassigned.
void setActive(const eb::Ref<eb::SceneObject>& obj, bool active) {
    if (obj) obj->setActive(active);
}
} // namespace

void GameManager::awake() {
    // A scene that starts has not ended, however the last one was left.
    gameHasEnded = false;
    // The first flag set wins: isMainMenu2 alone gives "World 2 Intro", and no flag at all gives
    // "Level 1".
    if (isMainMenu1)
        nuLevel = scenes::Intro[0];
    else if (isMainMenu2)
        nuLevel = scenes::Intro[1];
    else if (isMainMenu3)
        nuLevel = scenes::Intro[2];
    else if (isMainMenu4)
        nuLevel = scenes::Intro[3];
    else
        nuLevel = scenes::FirstLevel;

    auto& prefs = eb::prefs();
    // nuLevel is only a seed: once a level is stored, that one is read instead. On the seeding
    // path CurrentLevel keeps the value it already had.
    if (!prefs.hasKey(keys::CurrentLevel)) {
        prefs.setString(keys::CurrentLevel, nuLevel);
        return;
    }
    CurrentLevel = prefs.getString(keys::CurrentLevel, CurrentLevel);
}

void GameManager::update() {
    // Time in a level counts towards the game-over advertisement's grace time; menus do not.
    if (!isMainMenu1 && !isMainMenu2 && !isMainMenu3 && !isMainMenu4 && !gameHasEnded && !stopTimer)
        GameServices::interstitialCap::addPlayTime(eb::engine().time().deltaTime);
    if (!levelIsCompleted) return;
    CurrentLevel = eb::prefs().getString(keys::CurrentLevel, CurrentLevel);
    eb::log::info("The Level is Completed");
    levelIsCompleted = false;
}

void GameManager::GameOver() {
    if (gameHasEnded) return;
    gameHasEnded = true;
    // The ball's explosion is seen and felt before the panel covers it.
    if (gameOverDelay > 0)
        invoke("ShowGameOverPanel", gameOverDelay);
    else
        ShowGameOverPanel();
    setActive(Wind, false);
    setActive(LevelProgress, false);
    eb::log::info("The Game is Over");
}

void GameManager::ShowGameOverPanel() {
    // A continue or restart in the meantime keeps it hidden.
    if (!gameHasEnded) return;
    setActive(gameOver, true);
    // The advertisement comes once the player has seen why the run ended and
    // where RESTART is, never over the death itself.
    if (adAfterPanel > 0)
        invoke("AskForGameOverAd", adAfterPanel);
    else
        AskForGameOverAd();
}

void GameManager::AskForGameOverAd() {
    if (!gameHasEnded) return;
    // With no ad service in the scene no advertisement is shown.
    if (auto* ads = eb::engine().findObjectOfType<GameServices::AdService>()) ads->DisplayNonRewardedAd();
}

void GameManager::ShowReviveAd() {
    // The continue comes later, from the ad service, when the advertisement was watched to the end.
    if (auto* ads = eb::engine().findObjectOfType<GameServices::AdService>())
        ads->startRoutine(ads->WaitAndDisplayRewardedAd());
}

void GameManager::Continue3() {
    ContinueGame();
}

void GameManager::ContinueGame() {
    // Cleared before anything else, so a game-over panel still waiting on its delay finds the flag
    // down and stays hidden.
    gameHasEnded = false;
    isContinue = true;
    setActive(gameOver, false);
    setActive(Wind, true);
    setActive(LevelProgress, true);

    if (CoinCounter) {
        try {
            // The shop file is read first because it sets the selected ball, which LoadPlayer then
            // spawns.
            if (auto* data = CoinCounter->get<LoadData>()) data->LoadInfo();
        } catch (const UnreadableFileError& e) {
            // A save file that cannot be read ends the continue here: the
            // panels are back, but no ball and no fever.
            eb::log::error(std::string("GameManager: continue stopped, the shop save file is unreadable: ") +
                           e.what());
            return;
        }
        if (auto* keeper = CoinCounter->get<StarPickup>()) keeper->LoadPlayer();
    }

    // Reached without a CoinCounter too; only an unreadable save skips it.
    DestroyByContact2::FeverCount = 6.0f;
    eb::log::info("The Game is Continiung");
}

void GameManager::Restart() {
    gameHasEnded = false;
    eb::engine().loadScene(eb::engine().sceneBuildIndex());
}

void GameManager::LevelComplete() {
    setActive(confetti, true);
    setActive(Wind, false);
    setActive(LevelCompleted, true);
    eb::prefs().setString(keys::CurrentLevel, NextLevel);
    // This only ever raises the furthest level: with 20 reached and NextLevel "Level 12",
    // CurrentLevel becomes "Level 12" while LevelReached stays 20.
    progress::reach(NextLevel);
    levelIsCompleted = true;
    stopTimer = true;
}

void GameManager::reflect(eb::TypeBuilder<GameManager>& t) {
    t.field("gameOver", &GameManager::gameOver)
        .field("LevelProgress", &GameManager::LevelProgress)
        .field("Spawns", &GameManager::Spawns)
        .field("confetti", &GameManager::confetti)
        .field("LevelCompleted", &GameManager::LevelCompleted)
        .field("Wind", &GameManager::Wind)
        .field("levelIsCompleted", &GameManager::levelIsCompleted)
        .field("CurrentLevel", &GameManager::CurrentLevel)
        .field("NextLevel", &GameManager::NextLevel)
        .field("nuLevel", &GameManager::nuLevel)
        .field("isMainMenu1", &GameManager::isMainMenu1)
        .field("isMainMenu2", &GameManager::isMainMenu2)
        .field("isMainMenu3", &GameManager::isMainMenu3)
        .field("isMainMenu4", &GameManager::isMainMenu4)
        .field("CoinCounter", &GameManager::CoinCounter)
        .field("RadialFever", &GameManager::RadialFever)
        .field("isContinue", &GameManager::isContinue)
        .field("gameOverDelay", &GameManager::gameOverDelay)
        .field("adAfterPanel", &GameManager::adAfterPanel)
        .op("GameOver", &GameManager::GameOver)
        .op("ShowGameOverPanel", &GameManager::ShowGameOverPanel)
        .op("AskForGameOverAd", &GameManager::AskForGameOverAd)
        .op("ShowReviveAd", &GameManager::ShowReviveAd)
        .op("Continue3", &GameManager::Continue3)
        .op("ContinueGame", &GameManager::ContinueGame)
        .op("Restart", &GameManager::Restart)
        .op("LevelComplete", &GameManager::LevelComplete)
        .classField("gameHasEnded", &GameManager::gameHasEnded)
        .classField("stopTimer", &GameManager::stopTimer);
}
