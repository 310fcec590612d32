// The browser's frontend: a WebGL 2 context on the page's canvas drawn by the
// renderer's GLES path, and the page's presses, keys and visibility
// and game controllers (web/js/frontend.js) as the game's input. The browser
// paces the frames.
#include "platform/scene/window_frontend.hpp"

#include "platform/core/engine.hpp"
#include "platform/core/log.hpp"
#include "platform/render/gl.hpp"
#include "platform/render/renderer.hpp"
#include "platform/scene/present_system.hpp"
#include "platform/web/media.hpp"
#include "platform/web/page.hpp"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>
#include <memory>
#include <string>
#include <vector>

extern "C" {
void eb_web_page_open(int width, int height);
void eb_web_page_open_link(const char* url);
void eb_web_page_poll_pads();
}

namespace {

constexpr const char* kCanvas = "#canvas";
// The game's own screen, whose aspect the page letterboxes to.
constexpr int kGameWidth = 1280, kGameHeight = 720;
constexpr int kSpaceKey = 32;
// Where a key press lands: nowhere on screen, so it jumps without clicking a button.
constexpr eb::Vec2 kNoPointer{-1, -1};

eb::web::PageInput* g_input = nullptr;

struct PageEvent {
    enum Kind { Press, Key } kind;
    float x = 0, y = 0;
    int key = 0;
};

class WebFrontend : public eb::Frontend, public eb::web::PageInput {
public:
    explicit WebFrontend(eb::WindowFrontendConfig config) : config_(std::move(config)) {}

    bool open(std::string& error) {
        EmscriptenWebGLContextAttributes attrs;
        emscripten_webgl_init_context_attributes(&attrs);
        attrs.majorVersion = 2;
        attrs.minorVersion = 0;
        attrs.alpha = false;
        attrs.depth = true;
        attrs.stencil = false;
        attrs.antialias = true;
        attrs.premultipliedAlpha = true;
        attrs.preserveDrawingBuffer = false;
        attrs.powerPreference = EM_WEBGL_POWER_PREFERENCE_HIGH_PERFORMANCE;
        attrs.failIfMajorPerformanceCaveat = false;
        eb_web_page_open(kGameWidth, kGameHeight); // sizes the canvas first
        context_ = emscripten_webgl_create_context(kCanvas, &attrs);
        if (context_ <= 0) {
            error = "this browser gives the page no WebGL 2 (error " + std::to_string(context_) + ")";
            return false;
        }
        emscripten_webgl_make_context_current(context_);
        // A phone takes the context back under memory pressure and may return it later.
        emscripten_set_webglcontextlost_callback(kCanvas, this, true, [](int, const void*, void* self) {
            static_cast<WebFrontend*>(self)->contextLost();
            return EM_TRUE; // the browser may give it back
        });
        emscripten_set_webglcontextrestored_callback(kCanvas, this, true, [](int, const void*, void* self) {
            static_cast<WebFrontend*>(self)->contextRestored();
            return EM_TRUE;
        });
        const char* missing = nullptr;
        if (!eb::gl::load(
                [](const char* name) {
                    return reinterpret_cast<void*>(emscripten_webgl_get_proc_address(name));
                },
                &missing)) {
            error = std::string("WebGL 2 lacks ") + (missing ? missing : "an entry point");
            return false;
        }
        step("window and GL context");
        // WebGL keeps no program binaries: nothing to cache.
        if (!renderer_.init(true, &error)) return false;
        step("renderer and shaders");
        if (const char* r = reinterpret_cast<const char*>(eb::gl::GetString(GL_RENDERER)))
            eb::log::info(std::string("WebGL 2 on ") + r);
        eb::web::setPageInput(this);
        return true;
    }

    ~WebFrontend() override {
        eb::web::setPageInput(nullptr);
        if (system_ && eb::Engine::exists() && eb::Engine::current().system<eb::PresentSystem>() == system_)
            system_->attachRenderer(nullptr);
        renderer_.shutdown();
        if (context_ > 0) emscripten_webgl_destroy_context(context_);
    }

    bool pump(eb::Engine& engine) override {
        attach(engine);
        int w = 0, h = 0;
        emscripten_get_canvas_element_size(kCanvas, &w, &h);
        system_->setScreenSize(w, h);
        eb_web_page_poll_pads(); // game controllers are read, not told
        eb::Input& in = engine.input();
        for (const PageEvent& e : events_) {
            if (e.kind == PageEvent::Press) {
                in.pointerPressed = true;
                in.pointer = {e.x, e.y};
            } else {
                in.keysPressed.push_back(e.key);
                if (e.key == kSpaceKey && !in.pointerPressed) {
                    in.pointerPressed = true;
                    in.pointer = kNoPointer;
                }
            }
        }
        events_.clear();
        // Back from another tab, the player finds the game paused, not a ball already falling.
        if (resumed_) {
            resumed_ = false;
            in.keysPressed.push_back(eb::Input::kPauseKey);
        }
        return true;
    }

    bool suspended() const override { return hidden_ || lost_; }

    void present(eb::Engine&) override {
        // The browser shows what was drawn when the frame's callback returns.
        if (presented_) return;
        presented_ = true;
        if (config_.firstFramePresented) config_.firstFramePresented();
        // The page's sound may start only now; a locked one starts at the first touch.
        if (system_) system_->startAudio();
    }

    bool screenshot(eb::Engine&, const std::string&, std::string& error) override {
        error = "a page takes no screenshots (the browser's own tools do)";
        return false;
    }

    bool headless() const override { return false; }

    // The page's events.
    void press(float x, float y) override { events_.push_back({PageEvent::Press, x, y, 0}); }
    void key(int code) override { events_.push_back({PageEvent::Key, 0, 0, code}); }
    // No frame runs while the tab is hidden, so the game is suspended here and now.
    void hidden(bool hidden) override {
        if (hidden == hidden_) return;
        hidden_ = hidden;
        eb::log::info(hidden ? "Suspended" : "Resumed");
        if (system_) system_->pauseAudio(hidden || lost_);
        if (hidden && eb::Engine::exists()) eb::Engine::current().prefs().flush();
        if (!hidden) resumed_ = true;
    }

private:
    void contextLost() {
        lost_ = true;
        eb::log::warning("The browser took the page's WebGL context; the game waits for it to come back");
        if (system_) system_->pauseAudio(true);
    }

    // Everything the renderer had on the GPU went with the context: made again.
    void contextRestored() {
        renderer_.shutdown();
        std::string why;
        if (!renderer_.init(true, &why)) {
            eb::log::error("WebGL came back, but the renderer could not start again: " + why);
            return;
        }
        eb::log::info("WebGL context restored");
        lost_ = false;
        if (system_ && !hidden_) system_->pauseAudio(false);
        resumed_ = true;
    }

    void attach(eb::Engine& engine) {
        if (system_) return;
        system_ = engine.system<eb::PresentSystem>();
        system_->attachRenderer(&renderer_);
        renderer_.text().setFirstFont(config_.fonts);
        step("font");
        engine.device().linkHandler = [](const std::string& url) {
            eb_web_page_open_link(url.c_str());
            return true;
        };
        engine.device().hapticHandler = eb::web::vibrate;
        step("devices");
    }

    void step(std::string_view name) const {
        if (config_.step) config_.step(name);
    }

    eb::WindowFrontendConfig config_;
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context_ = 0;
    eb::Renderer renderer_;
    eb::PresentSystem* system_ = nullptr;
    std::vector<PageEvent> events_;
    bool hidden_ = false, lost_ = false, resumed_ = false, presented_ = false;
};

} // namespace

namespace eb {

std::unique_ptr<Frontend> makeWindowFrontend(const WindowFrontendConfig& config, std::string& error) {
    auto f = std::make_unique<WebFrontend>(config);
    if (!f->open(error)) return nullptr;
    return f;
}

namespace web {
void setPageInput(PageInput* input) {
    g_input = input;
}
} // namespace web

} // namespace eb

// Called by web/js/frontend.js.
extern "C" {
EMSCRIPTEN_KEEPALIVE void eb_web_page_press(float x, float y) {
    if (g_input) g_input->press(x, y);
}
EMSCRIPTEN_KEEPALIVE void eb_web_page_key(int code) {
    if (g_input) g_input->key(code);
}
EMSCRIPTEN_KEEPALIVE void eb_web_page_hidden(int hidden) {
    if (g_input) g_input->hidden(hidden != 0);
}
}
