// emberball: the game, windowed or headless.
#include "app/autoplay.hpp"
#include "app/crash.hpp"
#include "app/options.hpp"
#include "app/paths.hpp"
#include "app/replay.hpp"
#include "app/session.hpp"
#include "app/signals.hpp"
#include "app/startup_profile.hpp"
#include "app/ui_dump.hpp"
#include "game/services/PrivacyChoices.hpp"
#include "platform/core/data_folder_lock.hpp"
#include "platform/core/engine.hpp"
#include "platform/core/files.hpp"
#include "platform/core/frontend.hpp"
#include "platform/core/install_layout.hpp"
#include "platform/core/log.hpp"
#include "platform/scene/present_system.hpp"
#include "platform/scene/window_frontend.hpp"
#include "platform/services/ad_frame.hpp"
#include "platform/services/ads.hpp"
#include "platform/services/analytics_queue.hpp"
#include "platform/services/online_module.hpp"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <new>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// SDL_VIDEODRIVER names offscreen or dummy: a run that means to have no real window.
bool windowlessDriverAsked() {
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    if (!asked) return false;
    // SDL takes a comma-separated list of drivers to try.
    std::string list = std::string(",") + asked + ",";
    return list.find(",offscreen,") != std::string::npos || list.find(",dummy,") != std::string::npos;
}

// Screen pixels per pixel of the 1280x720 screen that taps are given in.
eb::Vec2 tapScale(const eb::Engine& engine) {
    const auto* present = engine.system<eb::PresentSystem>();
    if (!present) return {1, 1};
    return {static_cast<float>(present->screenWidth()) / kTapWidth,
            static_cast<float>(present->screenHeight()) / kTapHeight};
}

// The presses and taps of the command line (or a replay) for this frame.
void scriptedInput(eb::Engine& engine, const AppOptions& opt, long long frame) {
    eb::Input& in = engine.input();
    if (opt.pressAt.count(frame)) {
        in.pointerPressed = true;
        in.pointer = {-1, -1}; // a play press lands on no button
    }
    if (auto tap = opt.tapAt.find(frame); tap != opt.tapAt.end()) {
        eb::Vec2 k = tapScale(engine);
        in.pointerPressed = true;
        in.pointer = {tap->second.first * k.x, tap->second.second * k.y};
    }
}

// A press on the screen is kept with its place, so a replay presses the same buttons.
void record(eb::Engine& engine, long long frame, Replay& recording) {
    const eb::Input& in = engine.input();
    if (!in.pointerPressed) return;
    eb::Vec2 k = tapScale(engine);
    float x = in.pointer.x / k.x, y = in.pointer.y / k.y;
    if (x >= 0 && y >= 0 && x < kTapWidth && y < kTapHeight)
        recording.taps[frame] = {x, y};
    else
        recording.presses.insert(frame);
}

// What the window needs from this run: the files it shows and where it keeps shaders.
eb::WindowFrontendConfig windowConfig(const fs::path& content, const fs::path& data, const AppOptions& opt) {
    eb::WindowFrontendConfig c;
    c.frameTimes = opt.frameTimes;
    // The game's own copy of the font, else the system's (fonts-dejavu-core).
    c.fonts = {content / "fonts" / "DejaVuSans-Bold.ttf", eb::install_layout::kSystemFont};
    // A given data folder keeps the whole run, cache included, in one place.
    c.shaderCache = (opt.dataDir.empty() ? eb::paths::cacheHome() : data / "cache") / "shaders";
    c.windowlessAllowed = windowlessDriverAsked();
    c.icon = content / "Sprites" / "icon.png";
    if (const char* o = std::getenv("EB_DEV_OVERLAY")) c.devOverlay = o;
    c.step = [](std::string_view step) { StartupProfile::run().step(step); };
    c.firstFramePresented = [] {
        StartupProfile& profile = StartupProfile::run();
        if (profile.finished()) return;
        profile.finish();
        char line[80];
        std::snprintf(line, sizeof line, "First frame presented after %.1f ms", profile.totalMs());
        eb::log::info(line);
    };
    return c;
}

int fail(const std::string& msg, int code) {
    std::fprintf(stderr, "emberball: %s\n", msg.c_str());
    return code;
}

} // namespace

static int runGame(int argc, char** argv) {
    installQuitSignals(); // first, so a signal during start-up still quits cleanly
    StartupProfile& profile = StartupProfile::run();
    profile.step("libraries and statics");
    AppOptions opt;
    std::string error;
    if (!parseOptions({argv + 1, argv + argc}, opt, error))
        return fail(error + "\nTry 'emberball --help'.", 2);
    if (opt.help) {
        std::fputs(usageText().c_str(), stdout);
        return 0;
    }
    if (opt.version) {
        std::printf("emberball %s\n", EB_VERSION);
        return 0;
    }
    eb::LogLevel level{};
    eb::log::parseLevel(opt.logLevel, level);
    eb::log::setLevel(level);
    profile.step("command line");

    Replay replay;
    if (!opt.autoplay.empty() && opt.scene.empty()) return fail("--autoplay needs --scene NAME", 2);
    if (!opt.autoplay.empty() || !opt.forgiveness.empty() || !opt.centre.empty()) opt.headless = true;
    if (!opt.replay.empty()) {
        std::string why;
        auto text = eb::readFile(opt.replay, eb::fileLimit::kReplay, &why);
        if (!text) return fail("cannot read replay " + why, 2);
        if (!Replay::parse(*text, replay, error)) return fail(opt.replay + ": " + error, 2);
        if (!replay.warning.empty()) eb::log::warning(opt.replay + ": " + replay.warning);
        opt.headless = true;
        if (!opt.seedGiven) opt.seed = replay.seed;
        if (!opt.dt) opt.dt = replay.dt;
        if (opt.scene.empty()) opt.scene = replay.scene;
        if (opt.frames < 0) opt.frames = replay.frames;
        opt.pressAt.insert(replay.presses.begin(), replay.presses.end());
        opt.tapAt.insert(replay.taps.begin(), replay.taps.end());
    }
    // Recorded sessions run on a fixed frame time so they replay exactly.
    if ((opt.headless || !opt.record.empty()) && !opt.dt) opt.dt = 1.0 / 60.0;

    fs::path content = eb::paths::content(opt.contentDir);
    if (!opt.contentDir.empty() && !fs::is_directory(content))
        return fail("--content " + opt.contentDir + ": no such folder", 2);
    fs::path data = opt.dataDir.empty() ? eb::paths::dataHome() : fs::path(opt.dataDir);
    std::error_code ec;
    fs::create_directories(data, ec);
    if (ec || !fs::is_directory(data))
        return fail("cannot use data folder " + data.string() + ": " + ec.message(), 2);
    // One game per data folder: a second would overwrite this one's progress and purchases.
    eb::DataFolderLock dataLock;
    if (auto held = dataLock.acquire(data, error); held == eb::DataFolderLock::Result::Busy)
        return fail(error, 1);
    else if (held == eb::DataFolderLock::Result::Failed)
        eb::log::warning(error + "; going on without the one-game lock");
    installCrashReports(data, EB_VERSION);
    profile.step("data folder");

    // The online module is looked for where a developer points it, else beside the program.
    if (const char* dir = std::getenv("EB_MODULE_DIR"); dir && *dir)
        eb::services::online::setModuleFolder(dir);
    std::unique_ptr<eb::Frontend> frontend;
    if (!opt.headless) {
        frontend = eb::makeWindowFrontend(windowConfig(content, data, opt), error);
        // Without a window a player would see nothing: only a run that asked for
        // a windowless driver goes on headless.
        if (!frontend && !windowlessDriverAsked()) return fail("cannot open a window: " + error, 1);
        if (!frontend) {
            eb::log::warning("No window (" + error + "); running headless");
            opt.headless = true;
            if (!opt.dt) opt.dt = 1.0 / 60.0;
        }
    }
    if (!frontend) frontend = std::make_unique<eb::Frontend>();

    if (!opt.centre.empty()) {
        std::string why;
        auto text = eb::readFile(opt.centre, eb::fileLimit::kReplay, &why);
        if (!text) return fail("cannot read replay " + why, 2);
        Replay r;
        if (!Replay::parse(*text, r, error)) return fail(opt.centre + ": " + error, 2);
        SessionSetup setup{content, data / "centre", r.seed, r.scene};
        long long frames = r.frames + static_cast<long long>(2.0 / r.dt);
        if (playPresses(setup, r.presses, r.dt, frames) != Outcome::Won)
            return fail(opt.centre + " does not win " + r.scene, 1);
        int attempts = 0;
        r.presses = centrePresses(setup, r.presses, r.dt, frames, attempts);
        r.version = Replay::kVersion;
        r.frames += 30; // room for a win a few frames later
        std::string err;
        if (!eb::writeFileAtomic(opt.centre, r.serialize(), &err)) return fail(err, 1);
        std::fprintf(stderr, "centre: %s after %d plays\n", r.scene.c_str(), attempts);
        return 0;
    }
    if (!opt.forgiveness.empty()) {
        std::string why;
        auto text = eb::readFile(opt.forgiveness, eb::fileLimit::kReplay, &why);
        if (!text) return fail("cannot read replay " + why, 2);
        Replay r;
        if (!Replay::parse(*text, r, error)) return fail(opt.forgiveness + ": " + error, 2);
        Forgiveness f =
            forgiveness({content, data / "forgiveness", r.seed, r.scene}, r, static_cast<int>(opt.trials));
        std::printf("forgiveness: %s %.1f%% (%d of %d shifted replays won; as recorded: %s)\n",
                    r.scene.c_str(), f.percent(), f.wins, f.trials, f.exactWins ? "won" : "lost");
        if (!f.exactWins) return fail(opt.forgiveness + " does not win " + r.scene + " as recorded", 1);
        if (f.percent() < opt.minForgiveness) {
            char msg[160];
            std::snprintf(msg, sizeof msg, "%s: forgiveness %.1f%% is under %.1f%%", r.scene.c_str(),
                          f.percent(), opt.minForgiveness);
            return fail(msg, 1);
        }
        return 0;
    }
    if (!opt.autoplay.empty()) {
        SessionSetup setup{content, data / "autoplay", opt.seed, opt.scene};
        AutoplayResult r =
            autoplay(setup, opt.dt.value_or(1.0 / 60.0), opt.frames < 0 ? 60 * 300 : opt.frames);
        std::fprintf(stderr, "autoplay: %s after %d attempts, %zu presses\n", r.message.c_str(), r.attempts,
                     r.replay.presses.size());
        std::string err;
        if (!eb::writeFileAtomic(opt.autoplay, r.replay.serialize(), &err)) return fail(err, 1);
        return r.won ? 0 : 1;
    }

    // The game's analytics queue for this run. Leaving by any way stores what is
    // pending and ends its worker; the unsent events wait for the next run.
    struct AnalyticsRun {
        ~AnalyticsRun() { eb::services::installAnalytics(nullptr); }
    } analyticsRun;
    SessionSetup setup{content, data, opt.seed, opt.scene};
    setup.beforeStart = [&](eb::Engine& e) {
        eb::services::installAnalytics(eb::services::makeAnalyticsQueue(
            e.settings(), data, opt.analyticsServer, GameServices::storedAnalyticsConsent(e.prefs()),
            opt.noAnalytics));
        profile.step("analytics");
    };
    int code = 0;
    auto session = startSession(setup, error, code);
    if (!session) return fail(error, code);
    eb::Engine& engine = *session;
    // Headless runs stay deterministic: no real advertisements unless a script is asked for.
    installAdService(engine,
                     {opt.ads.empty() && opt.headless ? "never" : opt.ads, opt.adsReadyAfter, opt.adServer});
    profile.step("ads");
    std::string start = engine.sceneName();

    Replay recording;
    recording.seed = opt.seed;
    recording.dt = opt.dt.value_or(1.0 / 60.0);
    recording.scene = start;

    double last = frontend->now();
    long long frame = 0;
    const char* crashAt = std::getenv("EB_CRASH_TEST_FRAME");
    const long long crashTestFrame = crashAt ? std::atoll(crashAt) : -1;
    while (opt.frames < 0 || frame < opt.frames) {
        if (quitRequested() || !frontend->pump(engine)) break;
        profile.step("events");
        eb::services::ads().setHeld(frontend->suspended());
        if (frontend->suspended()) {
            engine.prefs().flush();
            last = frontend->now();
            continue;
        }
        ++frame;
        crashContext(engine.sceneName(), frame);
        // A deliberate crash, so the report itself can be tested.
        if (frame == crashTestFrame) std::raise(SIGSEGV);
        scriptedInput(engine, opt, frame);
        record(engine, frame, recording);
        double now = frontend->now();
        float dt = opt.dt ? static_cast<float>(*opt.dt) : static_cast<float>(now - last);
        last = now;
        if (!eb::services::presentAdFrame(engine, dt)) engine.frame(dt);
        profile.step("first frame: update and draw");
        frontend->present(engine);
        if (frame == 1) {
            profile.finish();
            if (opt.startupProfile) std::fputs(("Start-up:\n" + profile.table()).c_str(), stderr);
        }
    }
    recording.frames = frame;

    bool shotFailed = !opt.screenshot.empty() && !frontend->screenshot(engine, opt.screenshot, error);
    if (shotFailed) eb::log::error("Screenshot failed: " + error);
    engine.prefs().flush();
    bool recordFailed = false;
    if (!opt.record.empty()) {
        std::string err;
        recordFailed = !eb::writeFileAtomic(opt.record, recording.serialize(), &err);
        if (recordFailed) fail("cannot write the recording: " + err, 1);
    }
    if (opt.dumpPrefs) std::fputs(engine.prefs().dump().c_str(), stdout);
    eb::services::installAds(nullptr); // its workers stop while the engine still stands
    if (opt.dumpUi) std::fputs(dumpUi(engine, kTapWidth, kTapHeight).c_str(), stdout);
    return shotFailed || recordFailed ? 1 : 0;
}

int main(int argc, char** argv) {
    // Running out of memory ends the game with a message, never silently.
    try {
        return runGame(argc, argv);
    } catch (const std::bad_alloc&) {
        return fail("out of memory", 1);
    } catch (const std::exception& e) {
        return fail(std::string("unexpected error: ") + e.what(), 1);
    }
}
