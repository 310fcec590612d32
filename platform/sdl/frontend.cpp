// The windowed frontend: an SDL window with a GL renderer, input from mouse,
// touch, keyboard and game controllers, sound from the device. Works in a
// desktop window, under Xvfb and with SDL's offscreen video driver.
#include "platform/scene/window_frontend.hpp"

#include "platform/core/engine.hpp"
#include "platform/core/log.hpp"
#include "platform/render/frame_times.hpp"
#include "platform/render/renderer.hpp"
#include "platform/scene/inspector.hpp"
#include "platform/scene/present_system.hpp"
#include "platform/sdl/device_handlers.hpp"
#include "platform/sdl/window.hpp"
#include "platform/ui/picture.hpp"

#include <SDL.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

// Where a keyboard or controller press lands: nowhere on screen, so it jumps without clicking a button.
constexpr eb::Vec2 kNoPointer{-1, -1};
static_assert(SDLK_ESCAPE == eb::Input::kBackKey, "the back key is SDL's Escape");
static_assert(SDLK_RETURN == eb::Input::kEnterKey && SDLK_KP_ENTER == eb::Input::kKeypadEnterKey &&
                  SDLK_RIGHT == eb::Input::kRightKey && SDLK_LEFT == eb::Input::kLeftKey &&
                  SDLK_DOWN == eb::Input::kDownKey && SDLK_UP == eb::Input::kUpKey &&
                  SDLK_PAUSE == eb::Input::kPauseKey,
              "the game's key codes are SDL's");

class WindowFrontend : public eb::Frontend {
public:
    explicit WindowFrontend(eb::WindowFrontendConfig config) : config_(std::move(config)) {}

    bool open(std::string& error) {
        SDL_SetHint(SDL_HINT_ORIENTATIONS, "LandscapeLeft LandscapeRight");
        // A click that focuses the window is a click too.
        SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
        eb::WindowConfig cfg;
        cfg.fpsCap = 144; // vsync sets the pace; the cap covers drivers without it
        if (!realDisplay(error)) return false;
        if (!window_.open(cfg, &error)) return false;
        step("window and GL context");
        renderer_.shaderCache().setFolder(config_.shaderCache);
        if (!renderer_.init(window_.gles(), &error)) {
            window_.close();
            return false;
        }
        step("renderer and shaders");
        SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER);
        step("game controllers");
        rumble_ = std::make_unique<eb::ControllerRumble>();
        pacing_.setInterval(static_cast<float>(window_.displayInterval() * 1000.0));
        // A log that cannot be written is reported; the game runs on without it.
        std::string why;
        const std::string& frameTimes = config_.frameTimes;
        if (!frameTimes.empty() && !pacing_.logTo(frameTimes, why))
            eb::log::error("--frame-times: " + why);
        else if (!frameTimes.empty())
            eb::log::info("Frame times to " + frameTimes + ", display interval " +
                          std::to_string(pacing_.interval()) + " ms");
        // Developers can start with the overlay that F3 toggles, or with F4's object page.
        const std::string& o = config_.devOverlay;
        if (o == "F4" || o == "f4")
            inspectorOn_ = true;
        else
            overlayOn_ = !o.empty() && o != "0";
        return true;
    }

    ~WindowFrontend() override {
        // The engine usually goes first; if it is still there, it must stop drawing with us.
        if (system_ && eb::Engine::exists() && eb::Engine::current().system<eb::PresentSystem>() == system_) {
            system_->attachRenderer(nullptr);
            system_->overlay = nullptr;
        }
        for (auto* pad : pads_)
            SDL_GameControllerClose(pad);
        renderer_.shutdown();
        window_.close();
    }

    bool pump(eb::Engine& engine) override {
        attach(engine);
        frameStart_ = Clock::now();
        eb::WindowEvents ev = window_.pollEvents([&](const SDL_Event& e) { onEvent(e, engine); });
        if (ev.quit) return false;
        system_->setScreenSize(window_.width(), window_.height());
        bool suspended = window_.suspended();
        if (suspended != wasSuspended_) {
            system_->pauseAudio(suspended);
            eb::log::info(suspended ? "Suspended" : "Resumed");
            // Back from elsewhere, the player finds the game paused, not a ball already falling.
            if (!suspended) engine.input().keysPressed.push_back(eb::Input::kPauseKey);
            wasSuspended_ = suspended;
        }
        // Nothing to draw while minimised: wait for events instead of spinning.
        if (suspended) SDL_WaitEventTimeout(nullptr, 100);
        return true;
    }

    bool suspended() const override { return window_.suspended(); }

    void present(eb::Engine& engine) override {
        window_.present();
        if (!presented_) {
            presented_ = true;
            if (config_.firstFramePresented) config_.firstFramePresented();
            // Written once the first frame is up, so a first start does not wait for the disk.
            renderer_.shaderCache().writePending();
        }
        // The sound device waits until the first frame is up: opening it can take
        // longer than everything else before it. Sounds started until then carry on.
        if (system_ && !audioLive_) {
            audioLive_ = true;
            system_->startAudio();
        }
        // The icon is decoded once the first frame is up (on two cores a worker
        // decoding it slows the first frame) and set once it is ready.
        if (!iconFile_.empty()) {
            icon_ = eb::decodePictureLater(std::move(iconFile_), "icon");
            iconFile_.clear();
        } else if (icon_.ready()) {
            setIcon();
        }
        auto now = Clock::now();
        // Smoothed figures for the developer overlay; the frame's time is its work, not the cap's wait.
        float frame = std::chrono::duration<float, std::milli>(now - frameStart_).count() -
                      static_cast<float>(window_.capWait() * 1000.0);
        float between = lastPresent_ == Clock::time_point{}
                            ? frame
                            : std::chrono::duration<float, std::milli>(now - lastPresent_).count();
        if (lastPresent_ != Clock::time_point{}) pacing_.add(between);
        lastPresent_ = now;
        frameMs_ += (frame - frameMs_) * 0.1f;
        intervalMs_ += (between - intervalMs_) * 0.1f;
        objects_ = engine.objects().size();
        scene_ = engine.sceneName();
    }

    bool screenshot(eb::Engine&, const std::string& file, std::string& error) override {
        if (!system_) {
            error = "no frame was drawn";
            return false;
        }
        // The back buffer is undefined after a swap: draw the last frame again.
        renderer_.render(system_->drawList(), window_.width(), window_.height());
        if (!window_.saveScreenshot(file, error)) return false;
        eb::log::info("Screenshot written to " + file);
        return true;
    }

    bool headless() const override { return false; }

private:
    // With no display SDL falls back to its offscreen driver, where a player
    // would see nothing: only a run that asked for a windowless driver gets one.
    bool realDisplay(std::string& error) const {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            error = std::string("video could not start: ") + SDL_GetError();
            return false;
        }
        std::string driver = SDL_GetCurrentVideoDriver();
        SDL_QuitSubSystem(SDL_INIT_VIDEO); // the window takes its own hold
        if ((driver != "offscreen" && driver != "dummy") || config_.windowlessAllowed) return true;
        error = "no display to show a window on (SDL found only its " + driver +
                " driver; SDL_VIDEODRIVER=" + driver + " runs without one)";
        return false;
    }

    void attach(eb::Engine& engine) {
        if (system_) return;
        system_ = engine.system<eb::PresentSystem>();
        system_->attachRenderer(&renderer_);
        system_->overlay = [this, &engine](eb::DrawList& list) { drawOverlay(list, engine); };
        std::error_code ec;
        renderer_.text().setFirstFont(config_.fonts);
        step("font");
        eb::installDeviceHandlers(engine.device(), *rumble_);
        if (!config_.icon.empty() && std::filesystem::is_regular_file(config_.icon, ec))
            iconFile_ = config_.icon;
        step("devices");
    }

    void step(std::string_view name) const {
        if (config_.step) config_.step(name);
    }

    void setIcon() {
        std::string why;
        eb::Picture p = icon_.get(why);
        icon_ = {};
        if (!p) return;
        if (SDL_Surface* s =
                SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(p->rgba.data()), p->width,
                                                   p->height, 32, p->width * 4, SDL_PIXELFORMAT_RGBA32)) {
            SDL_SetWindowIcon(window_.sdl(), s);
            SDL_FreeSurface(s);
        }
    }

    void onEvent(const SDL_Event& e, eb::Engine& engine) {
        eb::Input& in = engine.input();
        switch (e.type) {
        case SDL_MOUSEBUTTONDOWN:
            // Touches arrive as finger events too; their mouse copies would press twice.
            if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID) {
                in.pointerPressed = true;
                float s = window_.pixelScale();
                in.pointer = {static_cast<float>(e.button.x) * s, static_cast<float>(e.button.y) * s};
            }
            break;
        case SDL_FINGERDOWN:
            in.pointerPressed = true;
            in.pointer = {e.tfinger.x * static_cast<float>(window_.width()),
                          e.tfinger.y * static_cast<float>(window_.height())};
            break;
        case SDL_KEYDOWN:
            if (e.key.repeat) break;
            // The phone's back button arrives as AC Back; the game knows one back key.
            in.keysPressed.push_back(e.key.keysym.sym == SDLK_AC_BACK ? eb::Input::kBackKey
                                                                      : e.key.keysym.sym);
            if (e.key.keysym.sym == SDLK_SPACE) press(in);
            if (e.key.keysym.sym == SDLK_F3) overlayOn_ = !overlayOn_;
            // F4: the selected object's fields; Page Up / Page Down choose the object.
            if (e.key.keysym.sym == SDLK_F4) inspectorOn_ = !inspectorOn_;
            if (inspectorOn_ && e.key.keysym.sym == SDLK_PAGEDOWN) inspector_.step(engine, 1);
            if (inspectorOn_ && e.key.keysym.sym == SDLK_PAGEUP) inspector_.step(engine, -1);
            break;
        case SDL_CONTROLLERBUTTONDOWN:
            if (e.cbutton.button == SDL_CONTROLLER_BUTTON_A)
                press(in);
            else if (int key = padKey(e.cbutton.button))
                in.keysPressed.push_back(key);
            break;
        case SDL_CONTROLLERDEVICEADDED:
            if (SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which)) pads_.push_back(pad);
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            std::erase_if(pads_, [&](SDL_GameController* pad) {
                bool gone = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad)) == e.cdevice.which;
                if (gone) SDL_GameControllerClose(pad);
                return gone;
            });
            break;
        default:
            break;
        }
    }

    // A pad's buttons as the keys they stand for; 0 for none.
    static int padKey(Uint8 button) {
        switch (button) {
        case SDL_CONTROLLER_BUTTON_B:
        case SDL_CONTROLLER_BUTTON_BACK:
            return eb::Input::kBackKey;
        case SDL_CONTROLLER_BUTTON_START:
            return eb::Input::kPauseKey;
        case SDL_CONTROLLER_BUTTON_DPAD_UP:
            return eb::Input::kUpKey;
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
            return eb::Input::kDownKey;
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
            return eb::Input::kLeftKey;
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
            return eb::Input::kRightKey;
        default:
            return 0;
        }
    }

    static void press(eb::Input& in) {
        // A mouse click in the same frame keeps its position.
        if (!in.pointerPressed) in.pointer = kNoPointer;
        in.pointerPressed = true;
    }

    void drawOverlay(eb::DrawList& list, eb::Engine& engine) {
        if (inspectorOn_) inspector_.draw(list, engine, window_.width(), window_.height());
        if (!overlayOn_) return;
        const eb::FrameStats* stats = system_->lastStats();
        char text[256];
        std::snprintf(text, sizeof text, "%.0f fps   %.1f ms\n%zu objects   %d draw calls\n%s",
                      intervalMs_ > 0 ? 1000.0f / intervalMs_ : 0.0f, frameMs_, objects_,
                      stats ? stats->drawCalls : 0, scene_.c_str());
        // Bottom left, where the game's own UI rarely is.
        float k = static_cast<float>(window_.height()) / 720.0f,
              top = static_cast<float>(window_.height()) - 96 * k;
        list.image({{8 * k, top, 330 * k, 88 * k}, {0, 0, 0, 0.6f}});
        eb::UiText t;
        t.text = text;
        t.fontSize = 18 * k;
        t.color = {0.6f, 1, 0.6f, 1};
        t.rect = {16 * k, top + 6 * k, 320 * k, 80 * k};
        list.text(std::move(t));
        pacing_.draw(list, {346 * k, top, 360 * k, 88 * k});
    }

    eb::WindowFrontendConfig config_;
    eb::Window window_;
    eb::Renderer renderer_;
    std::unique_ptr<eb::ControllerRumble> rumble_;
    std::vector<SDL_GameController*> pads_;
    eb::PresentSystem* system_ = nullptr;
    bool wasSuspended_ = false;
    bool presented_ = false;
    bool audioLive_ = false;
    bool overlayOn_ = false;
    bool inspectorOn_ = false;
    eb::Inspector inspector_;
    std::filesystem::path iconFile_; // decoded after the first frame
    eb::PendingPicture icon_;
    eb::FrameTimes pacing_;
    Clock::time_point frameStart_, lastPresent_;
    float frameMs_ = 0, intervalMs_ = 0;
    std::size_t objects_ = 0;
    std::string scene_;
};

} // namespace

namespace eb {

std::unique_ptr<Frontend> makeWindowFrontend(const WindowFrontendConfig& config, std::string& error) {
    auto f = std::make_unique<WindowFrontend>(config);
    if (!f->open(error)) return nullptr;
    return f;
}

} // namespace eb
