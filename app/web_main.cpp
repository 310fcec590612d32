// emberball in a browser page: the desktop's game, run by the browser's frame
// callback instead of a loop of its own. The page's address gives the
// command line (app/web_pre.js); content is in /content, progress in /data.
#include "app/options.hpp"
#include "app/session.hpp"
#include "app/startup_profile.hpp"
#include "platform/core/log.hpp"
#include "platform/scene/window_frontend.hpp"
#include "platform/services/ad_frame.hpp"

#include <cstdio>
#include <emscripten/emscripten.h>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

constexpr const char* kContent = "/content";
constexpr const char* kData = "/data";

struct Page {
    AppOptions opt;
    std::unique_ptr<Session> session;
    double last = 0;
    long long frame = 0;
    // Tests step the frames themselves, at a fixed frame time.
    bool stepped = false;
};

Page* g_page = nullptr;

int fail(const std::string& msg, int code) {
    std::fprintf(stderr, "emberball: %s\n", msg.c_str());
    EM_ASM(
        {
            if (Module['emberball'] && Module['emberball']['failed'])
                Module['emberball']['failed'](UTF8ToString($0));
        },
        msg.c_str());
    return code;
}

eb::WindowFrontendConfig windowConfig(const GamePaths& paths) {
    eb::WindowFrontendConfig c;
    c.fonts = paths.fonts;
    c.step = [](std::string_view step) { StartupProfile::run().step(step); };
    c.firstFramePresented = [] {
        if (!StartupProfile::run().firstFramePresented()) return;
        EM_ASM({
            if (Module['emberball'] && Module['emberball']['firstFrame']) Module['emberball']['firstFrame']();
        });
    };
    return c;
}

// One frame, as the desktop's loop runs it. False when the game cannot go on.
bool runFrame(Page& p) {
    eb::Engine& engine = p.session->engine();
    eb::Frontend& frontend = p.session->frontend();
    if (!frontend.pump(engine)) return false;
    p.session->ads().setHeld(frontend.suspended());
    if (frontend.suspended()) {
        engine.prefs().flush();
        p.last = frontend.now();
        return true;
    }
    ++p.frame;
    double now = frontend.now();
    float dt = p.opt.dt ? static_cast<float>(*p.opt.dt) : static_cast<float>(now - p.last);
    p.last = now;
    if (!eb::services::presentAdFrame(engine, dt)) engine.frame(dt);
    frontend.present(engine);
    return true;
}

// A frame that throws ends the game with the reason on the console, not a frozen page.
bool guardedFrame(Page& p) {
    try {
        return runFrame(p);
    } catch (const std::bad_alloc&) {
        fail("out of memory", 1);
    } catch (const std::exception& e) {
        fail(std::string("unexpected error: ") + e.what(), 1);
    }
    return false;
}

void browserFrame(void* page) {
    auto& p = *static_cast<Page*>(page);
    if (p.stepped) return;
    if (!guardedFrame(p)) emscripten_cancel_main_loop();
}

int startPage(int argc, char** argv) {
    StartupProfile& profile = StartupProfile::run();
    profile.step("libraries and statics");
    auto page = std::make_unique<Page>();
    AppOptions& opt = page->opt;
    std::string error;
    if (!parseOptions({argv + 1, argv + argc}, opt, error)) return fail(error, 2);
    eb::LogLevel level{};
    eb::log::parseLevel(opt.logLevel, level);
    eb::log::setLevel(level);
    page->stepped =
        EM_ASM_INT({ return Module['emberball'] && Module['emberball']['stepped'] ? 1 : 0; }) != 0;
    if (page->stepped && !opt.dt) opt.dt = 1.0 / 60.0;
    profile.step("command line");

    GamePaths paths = resolvePaths(opt.contentDir.empty() ? kContent : opt.contentDir,
                                   opt.dataDir.empty() ? kData : opt.dataDir);
    std::error_code ec;
    std::filesystem::create_directories(paths.data, ec);
    profile.step("data folder");

    SessionSetup setup{paths.content, paths.data, opt.seed, opt.scene};
    setup.frontend = eb::makeWindowFrontend(windowConfig(paths), error);
    if (!setup.frontend) return fail("cannot draw on the page: " + error, 1);
    setup.analyticsQueue = true;
    setup.analyticsServer = opt.analyticsServer;
    setup.analyticsOptedOutBy = analyticsOptedOutBy(opt);
    // Stepped pages stay deterministic: no real advertisements unless a script is asked for.
    setup.ads = {opt.ads.empty() && page->stepped ? "never" : opt.ads, opt.adsReadyAfter, opt.adServer};
    int code = 0;
    page->session = Session::start(std::move(setup), error, code);
    if (!page->session) return fail(error, code);
    page->last = page->session->frontend().now();
    g_page = page.release();
    // The browser's own pace (requestAnimationFrame); main returns and the page runs on.
    emscripten_set_main_loop_arg(browserFrame, g_page, 0, false);
    EM_ASM({
        if (Module['emberball'] && Module['emberball']['started']) Module['emberball']['started']();
    });
    return 0;
}

} // namespace

// The test hook (app/web_pre.js wraps it as Module.emberball.test).
extern "C" {
// Runs `frames` frames at the fixed frame time; returns how many ran.
EMSCRIPTEN_KEEPALIVE int eb_test_step(int frames) {
    if (!g_page) return 0;
    int ran = 0;
    while (ran < frames && guardedFrame(*g_page))
        ++ran;
    return ran;
}
EMSCRIPTEN_KEEPALIVE double eb_test_frame() {
    return g_page ? static_cast<double>(g_page->frame) : 0;
}
EMSCRIPTEN_KEEPALIVE const char* eb_test_scene() {
    static std::string name;
    name = g_page ? g_page->session->engine().sceneName() : "";
    return name.c_str();
}
}

int main(int argc, char** argv) {
    try {
        return startPage(argc, argv);
    } catch (const std::bad_alloc&) {
        return fail("out of memory", 1);
    } catch (const std::exception& e) {
        return fail(std::string("unexpected error: ") + e.what(), 1);
    }
}
