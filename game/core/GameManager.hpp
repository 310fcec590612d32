#pragma once
// The per-scene controller of a level attempt: game over, continue, restart
// and completion; also seeds and advances the stored current level.
#include "platform/core/engine.hpp"

#include <string>

class GameManager : public eb::Behaviour {
public:
    eb::Ref<eb::SceneObject> gameOver;
    eb::Ref<eb::SceneObject> LevelProgress;
    eb::Ref<eb::SceneObject> Spawns; // unused; content sets it
    static inline bool gameHasEnded = false;
    eb::Ref<eb::SceneObject> confetti;
    eb::Ref<eb::SceneObject> LevelCompleted;
    eb::Ref<eb::SceneObject> Wind;
    bool levelIsCompleted = false;
    static inline bool stopTimer = false;
    std::string CurrentLevel;
    std::string NextLevel;
    std::string nuLevel;
    bool isMainMenu1 = false;
    bool isMainMenu2 = false;
    bool isMainMenu3 = false;
    bool isMainMenu4 = false;
    eb::Ref<eb::SceneObject> CoinCounter;
    eb::Ref<eb::SceneObject> RadialFever; // unused; content sets it
    bool isContinue = false;
    // Seconds between the death and the game-over panel.
    float gameOverDelay = 1;
    // Seconds the game-over panel shows before the game-over advertisement is asked for.
    float adAfterPanel = 0.5f;

    void awake() override;
    void update() override;

    void GameOver();
    void ShowGameOverPanel();
    void AskForGameOverAd();
    void ShowReviveAd();
    void Continue3();
    void ContinueGame();
    void Restart();
    void LevelComplete();

    static void reflect(eb::TypeBuilder<GameManager>& t);
};

// Scenes may carry these; they have no behaviour of their own.
class GameplayManager : public eb::Behaviour {};
class MainMenuManager : public eb::Behaviour {};
