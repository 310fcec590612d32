#include "app/session.hpp"

#include "game/register.hpp"
#include "platform/core/log.hpp"
#include "platform/core/statics.hpp"

std::unique_ptr<eb::Engine> startSession(const SessionSetup& s, std::string& error, int& exitCode) {
    auto engine = std::make_unique<eb::Engine>(eb::Engine::Options{s.content, s.data, s.seed});
    registerGameTypes(*engine);
    eb::Statics::resetAll();
    engine->prefs().open(s.data / "prefs.json");
    exitCode = 1;
    if (!engine->loadSettings(error)) return nullptr;
    if (s.beforeStart) s.beforeStart(*engine);
    if (!engine->loadSceneList(error)) return nullptr;
    if (engine->sceneList().empty()) {
        error = (s.content / "scenes.json").string() + ": the scene list is empty";
        return nullptr;
    }
    std::string start = s.scene.empty() ? engine->sceneList().front().name : s.scene;
    if (engine->buildIndexOf(start) < 0) {
        error = "no scene named \"" + start + "\" in the scene list";
        exitCode = 2;
        return nullptr;
    }
    if (!engine->loadSceneNow(start)) {
        error = "the start scene \"" + start + "\" could not be loaded";
        return nullptr;
    }
    return engine;
}

Outcome outcomeFromLog() {
    // A boss fight is won when the boss dies; its fall then plays out by itself.
    if (eb::log::contains("The Level is Completed") || eb::log::contains("BOSS IS DEAD")) return Outcome::Won;
    if (eb::log::contains("The Game is Over")) return Outcome::Lost;
    return Outcome::Running;
}
