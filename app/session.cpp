/*
 * Builds one run of the game in a fixed order and reads back how it went. Session::start() makes
 * the engine, then gives it preferences, settings, an analytics sink, the scene list, the start
 * scene and finally the ad service, marking the stages in the start-up profile. A failed stage
 * returns null and drops what was made so far. outcome() judges the run from captured log lines
 * alone, and resolvePaths() works out the folders a caller can pass in.
 */
#include "app/session.hpp"
#include "app/paths.hpp"

#include "app/startup_profile.hpp"

#include "game/register.hpp"
#include "game/services/PrivacyChoices.hpp"
#include "platform/core/install_layout.hpp"
#include "platform/core/statics.hpp"
#include "platform/services/analytics_queue.hpp"
#include "platform/services/vast_ads.hpp"

#include <cstdlib>

namespace fs = std::filesystem;

namespace {

// A missing flag or one that is not a boolean reads as false; the type is checked first because
// get<bool>() throws on other types.
bool keptFlag(const eb::Json& object) {
    auto it = object.find("keep");
    return it != object.end() && it->is_boolean() && it->get<bool>();
}

// A game started at a later scene still has what the first scene keeps
// across loads (the services, the music keeper): those objects are made
// first, as if the first scene had run.
void loadKeptObjectsOfFirstScene(eb::Engine& engine) {
    const eb::SceneEntry& first = engine.sceneList().front();
    try {
        eb::Json scene = eb::ContentLoader::parseFile(first.file);
        eb::Json kept = eb::Json::array();
        auto objects = scene.find("objects");
        if (objects == scene.end() || !objects->is_array()) return;
        for (const eb::Json& o : *objects) {
            if (!o.is_object()) continue;
            bool keep = keptFlag(o);
            // The flag on either the object or its template is enough; the template is looked up
            // only when the object itself does not ask to be kept.
            if (auto t = o.find("template"); !keep && t != o.end() && t->is_string())
                keep = keptFlag(engine.loader().getTemplate(t->get<std::string>()).data->root);
            if (keep) kept.push_back(o);
        }
        if (kept.empty()) return;
        // The kept objects are loaded as a small scene of their own under the first scene's name.
        // A failure is only logged, and the start scene is still tried.
        if (!engine.loadSceneFromJson({{"objects", kept}}, first.name, 0, first.file.string()))
            eb::log::warning("The objects kept by \"" + first.name + "\" could not be made");
    } catch (const eb::ContentError& e) {
        eb::log::warning("The objects kept by \"" + first.name + "\" could not be made: " + e.what());
    }
}

// The scripted service when asked for, otherwise VAST from the ad server
// with the game's house ads behind it.
std::unique_ptr<eb::services::AdService> makeAdService(eb::Engine& engine, const AdSetup& setup) {
    using namespace eb::services;
    if (!setup.scripted.empty()) {
        ScriptedAds::Mode mode{};
        ScriptedAds::parseMode(setup.scripted, mode);
        return std::make_unique<ScriptedAds>(mode, static_cast<float>(setup.readyAfter));
    }
    VastAdsConfig config;
    config.contentDir = engine.options().contentDir;
    config.serverTemplate = setup.server;
    // A server given in the setup wins over the setting, which is read only when none was given.
    if (config.serverTemplate.empty()) {
        auto it = engine.settings().find("adServer");
        if (it != engine.settings().end() && it->is_string()) config.serverTemplate = it->get<std::string>();
    }
    if (!config.serverTemplate.empty() && !vast::webAddress(config.serverTemplate)) {
        eb::log::warning("Setting \"adServer\" is not an http or https address; only house ads are shown");
        config.serverTemplate.clear();
    }
    // Both ends count as valid, so 5 and 600 are taken; 700 or a text value leaves the config's
    // own default, which the warning then reports.
    if (auto it = engine.settings().find("adMaxSeconds"); it != engine.settings().end()) {
        if (it->is_number() && it->get<double>() >= 5 && it->get<double>() <= 600)
            config.maxAdSeconds = it->get<double>();
        else
            eb::log::warning(
                "settings.json: \"adMaxSeconds\" must be seconds from 5 to 600; ads may be closed after " +
                std::to_string(static_cast<int>(config.maxAdSeconds)));
    }
    // Read at each request: the player may answer the consent question at any time.
    config.consent = [&engine] { return adConsentFromPrefs(engine.prefs()); };
    std::string error;
    if (!loadHouseAds(config.contentDir, config, error)) eb::log::warning("No house ads: " + error);
    // The consent callback inside the config refers to the engine, so the service must be gone
    // before the engine is. Session ensures this by declaring ads_ after engine_.
    return std::make_unique<VastAds>(std::move(config));
}

} // namespace

std::unique_ptr<Session> Session::start(SessionSetup s, std::string& error, int& exitCode) {
    StartupProfile& profile = StartupProfile::run();
    std::unique_ptr<Session> session(new Session);
    // Capture starts before anything else is made, so messages from the engine's construction
    // onward can be found by logged().
    if (s.captureLog) session->log_.emplace();
    session->frontend_ = s.frontend ? std::move(s.frontend) : std::make_unique<eb::Frontend>();
    session->engine_ = std::make_unique<eb::Engine>(eb::Engine::Options{s.content, s.data, s.seed});
    eb::Engine& engine = *session->engine_;
    registerGameTypes(engine);
    eb::Statics::resetAll();
    profile.step("engine and game types");
    engine.prefs().open(s.data / "prefs.json");
    profile.step("preferences");
    // Preset for the failures below. It is still 1 after a successful start, so callers may read
    // it only when null is returned.
    exitCode = 1;
    if (!engine.loadSettings(error)) return nullptr;
    profile.step("settings");
    // The start scene's first steps send events: the sink is in place before it.
    if (s.analyticsQueue) {
        session->analytics_.reset(
            engine, eb::services::makeAnalyticsQueue(engine.settings(), s.data, s.analyticsServer,
                                                     GameServices::storedAnalyticsConsent(engine.prefs()),
                                                     s.analyticsOptedOutBy));
    } else {
        auto recorder = std::make_unique<eb::services::RecordingAnalytics>();
        // The plain pointer must be taken before the move, which leaves the recorder empty.
        session->recorded_ = recorder.get();
        session->analytics_.reset(engine, std::move(recorder));
    }
    profile.step("analytics");
    if (!engine.loadSceneList(error)) return nullptr;
    profile.step("scene list");
    if (engine.sceneList().empty()) {
        error = (s.content / "scenes.json").string() + ": the scene list is empty";
        return nullptr;
    }
    std::string first = s.scene.empty() ? engine.sceneList().front().name : s.scene;
    // The name is checked before any scene is loaded, so a mistyped one ends the start early, with
    // exit code 2 to set it apart from the other failures.
    if (engine.buildIndexOf(first) < 0) {
        error = "no scene named \"" + first + "\" in the scene list";
        exitCode = 2;
        return nullptr;
    }
    // The kept objects must exist before the start scene loads. When the start scene is the first
    // one, it makes them itself and a second set would be wrong.
    if (first != engine.sceneList().front().name) loadKeptObjectsOfFirstScene(engine);
    profile.step("first scene's kept objects");
    if (!engine.loadSceneNow(first)) {
        error = "the start scene \"" + first + "\" could not be loaded";
        return nullptr;
    }
    profile.step("start scene");
    session->ads_.reset(engine, makeAdService(engine, s.ads));
    profile.step("ads");
    return session;
}

// Won is tested first, so a log holding both a win and a loss counts as won. Without captureLog
// nothing is ever found and the answer stays Running.
Outcome Session::outcome() const {
    // A boss fight is won when the boss dies; its fall then plays out by itself.
    if (logged("The Level is Completed") || logged("BOSS IS DEAD")) return Outcome::Won;
    if (logged("The Game is Over")) return Outcome::Lost;
    return Outcome::Running;
}

GamePaths resolvePaths(const std::string& givenContent, const std::string& givenData) {
    GamePaths p;
    p.content = eb::paths::content(givenContent);
    p.data = givenData.empty() ? eb::paths::dataHome() : fs::path(givenData);
    // The game's own copy of the font, else the system's (fonts-dejavu-core).
    p.fonts = {p.content / "fonts" / "DejaVuSans-Bold.ttf", eb::install_layout::kSystemFont};
    // A given data folder keeps the whole run, cache included, in one place.
    p.shaderCache = (givenData.empty() ? eb::paths::cacheHome() : p.data / "cache") / "shaders";
    p.icon = p.content / "Sprites" / "icon.png";
    if (const char* dir = std::getenv("EB_MODULE_DIR"); dir && *dir) p.moduleFolder = dir;
    return p;
}
