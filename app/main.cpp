// emberball: the game, windowed or headless.
#include "app/crash.hpp"
#include "app/options.hpp"
#include "app/replay.hpp"
#include "app/session.hpp"
#include "app/signals.hpp"
#include "app/startup_profile.hpp"
#include "app/ui_dump.hpp"
#include "platform/core/data_folder_lock.hpp"
#include "platform/core/files.hpp"
#include "platform/scene/present_system.hpp"
#include "platform/scene/window_frontend.hpp"
#include "platform/services/ad_frame.hpp"
#include "platform/services/online_module.hpp"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>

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
    // On a 1920x1080 screen both factors are 1.5. Without a PresentSystem there is no screen size
    // to ask for, so points pass through unscaled.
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
    // The tap is handled after the plain press, so a frame that has both ends up with the tap's
    // position.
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
    // The half-open range matches what --tap-at accepts. At a scale of 1.5 a press at 960,540 is
    // kept as the tap 640,360, while the -1,-1 of a scripted play press fails the test and stays a
    // press without a place.
    if (x >= 0 && y >= 0 && x < kTapWidth && y < kTapHeight)
        recording.taps[frame] = {x, y};
    else
        recording.presses.insert(frame);
}

// What the window needs from this run: the files it shows and where it keeps shaders.
eb::WindowFrontendConfig windowConfig(const GamePaths& paths, const AppOptions& opt) {
    eb::WindowFrontendConfig c;
    c.frameTimes = opt.frameTimes;
    c.fonts = paths.fonts;
    c.shaderCache = paths.shaderCache;
    c.icon = paths.icon;
    c.windowlessAllowed = windowlessDriverAsked();
    if (const char* o = std::getenv("EB_DEV_OVERLAY")) c.devOverlay = o;
    c.step = [](std::string_view step) { StartupProfile::run().step(step); };
    c.firstFramePresented = [] { StartupProfile::run().firstFramePresented(); };
    return c;
}

// Returns the code it was given, so callers can report and leave in one statement. In this file 2
// marks unusable arguments, input files or folders, and 1 a run that did not succeed.
int fail(const std::string& msg, int code) {
    std::fprintf(stderr, "emberball: %s\n", msg.c_str());
    return code;
}

} // namespace

// The player's game: a window (or headless), the frame loop, and what the
// command line asks for at the end.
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

    if (!opt.replay.empty()) {
        Replay replay;
        if (!readReplay(opt.replay, replay, error)) return fail(error, 2);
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

    GamePaths paths = resolvePaths(opt.contentDir, opt.dataDir);
    if (!opt.contentDir.empty() && !fs::is_directory(paths.content))
        return fail("--content " + opt.contentDir + ": no such folder", 2);
    std::error_code ec;
    fs::create_directories(paths.data, ec);
    if (ec || !fs::is_directory(paths.data))
        return fail("cannot use data folder " + paths.data.string() + ": " + ec.message(), 2);
    // One game per data folder: a second would overwrite this one's progress and purchases.
    eb::DataFolderLock dataLock;
    if (auto held = dataLock.acquire(paths.data, error); held == eb::DataFolderLock::Result::Busy)
        return fail(error, 1);
    else if (held == eb::DataFolderLock::Result::Failed)
        eb::log::warning(error + "; going on without the one-game lock");
    installCrashReports(paths.data, EB_VERSION);
    profile.step("data folder");

    // The online module is looked for where a developer points it, else beside the program.
    eb::services::online::setModuleFolder(paths.moduleFolder);
    SessionSetup setup{paths.content, paths.data, opt.seed, opt.scene};
    if (!opt.headless) {
        const auto window = windowConfig(paths, opt);
        setup.frontend = eb::makeWindowFrontend(window, error);
        // Without a window a player would see nothing: only a run that asked for
        // a windowless driver goes on headless.
        if (!setup.frontend && !window.windowlessAllowed) return fail("cannot open a window: " + error, 1);
        if (!setup.frontend) {
            eb::log::warning("No window (" + error + "); running headless");
            opt.headless = true;
            if (!opt.dt) opt.dt = 1.0 / 60.0;
        }
    }
    setup.analyticsQueue = true;
    setup.analyticsServer = opt.analyticsServer;
    setup.analyticsOptedOutBy = analyticsOptedOutBy(opt);
    // Headless runs stay deterministic: no real advertisements unless a script is asked for.
    setup.ads = {opt.ads.empty() && opt.headless ? "never" : opt.ads, opt.adsReadyAfter, opt.adServer};
    int code = 0;
    auto session = Session::start(std::move(setup), error, code);
    if (!session) return fail(error, code);
    eb::Engine& engine = session->engine();
    eb::Frontend& frontend = session->frontend();

    Replay recording;
    recording.seed = opt.seed;
    recording.dt = opt.dt.value_or(1.0 / 60.0);
    recording.scene = engine.sceneName();

    double last = frontend.now();
    long long frame = 0;
    const char* crashAt = std::getenv("EB_CRASH_TEST_FRAME");
    const long long crashTestFrame = crashAt ? std::atoll(crashAt) : -1;
    while (opt.frames < 0 || frame < opt.frames) {
        if (quitRequested() || !frontend.pump(engine)) break;
        profile.step("events");
        session->ads().setHeld(frontend.suspended());
        if (frontend.suspended()) {
            engine.prefs().flush();
            last = frontend.now();
            continue;
        }
        ++frame;
        crashContext(engine.sceneName(), frame);
        // A deliberate crash, so the report itself can be tested.
        if (frame == crashTestFrame) std::raise(SIGSEGV);
        scriptedInput(engine, opt, frame);
        record(engine, frame, recording);
        double now = frontend.now();
        float dt = opt.dt ? static_cast<float>(*opt.dt) : static_cast<float>(now - last);
        last = now;
        if (!eb::services::presentAdFrame(engine, dt)) engine.frame(dt);
        profile.step("first frame: update and draw");
        frontend.present(engine);
        if (frame == 1) {
            profile.finish();
            if (opt.startupProfile) std::fputs(("Start-up:\n" + profile.table()).c_str(), stderr);
        }
    }
    recording.frames = frame;

    bool shotFailed = !opt.screenshot.empty() && !frontend.screenshot(engine, opt.screenshot, error);
    if (shotFailed) eb::log::error("Screenshot failed: " + error);
    engine.prefs().flush();
    bool recordFailed = false;
    if (!opt.record.empty()) {
        std::string err;
        recordFailed = !eb::writeFileAtomic(opt.record, recording.serialize(), &err);
        if (recordFailed) fail("cannot write the recording: " + err, 1);
    }
    if (opt.dumpPrefs) std::fputs(engine.prefs().dump().c_str(), stdout);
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
