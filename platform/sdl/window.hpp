#pragma once
// The game window and its GL context (SDL2). Works in a desktop window, under
// Xvfb, and with SDL_VIDEODRIVER=offscreen (EGL, no display). Headless mode
// creates nothing and every call is a harmless no-op.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

struct SDL_Window;
union SDL_Event;

namespace eb {

struct WindowConfig {
    std::string title = "Emberball";
    int width = 1280, height = 720; // window size in points
    bool headless = false;
    bool fullscreen = false; // borderless, at the desktop's resolution
    bool resizable = true;
    bool highDpi = true;
    bool vsync = true;
    int fpsCap = 0;    // frames per second at most, 0 for no cap besides vsync
    int msaa = 4;      // samples; falls back to none when the driver refuses
    bool gles = false; // ask for OpenGL ES 3.0 instead of desktop GL 3.3 core
    // Wait for the GPU after every frame, so that a counted frame is a drawn one.
    bool finishFrames = false;
};

// What happened since the last poll; the caller suspends the game while
// minimised or unfocused and flushes saves when focus goes.
struct WindowEvents {
    bool quit = false;
    bool resized = false;
    bool minimised = false;
    bool restored = false;
    bool focusLost = false;
    bool focusGained = false;
    bool fullscreenChanged = false;
};

// Decides whether the game keeps the display's pace itself: when swaps do not
// wait for the display (vsync refused or ignored by the driver, a window the
// compositor does not show) frames would come as fast as the cap allows, at
// uneven intervals. Judged from each frame's own time (work and swap, not the
// cap's wait) over the last kFrames frames, with a gap between the two
// thresholds so that it does not flip back and forth.
class SelfPacing {
public:
    static constexpr int kFrames = 30;
    static constexpr double kOnBelow = 0.75, kOffAbove = 0.9; // of the display interval

    // Seconds between the display's refreshes; 0 or less turns the pacing off.
    void setInterval(double seconds);
    double interval() const { return interval_; }
    void frame(double ownSeconds);
    bool active() const { return active_; }

private:
    double interval_ = 0;
    double recent_[kFrames] = {};
    int count_ = 0;
    bool active_ = false;
};

class Window {
public:
    Window() = default;
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    // On failure returns false with the reason in `error`; nothing is left open.
    bool open(const WindowConfig& config, std::string* error = nullptr);
    void close();

    bool headless() const { return config_.headless; }
    bool isOpen() const { return window_ != nullptr; }
    bool gles() const { return gles_; }
    int samples() const { return samples_; }
    SDL_Window* sdl() const { return window_; }

    // Drains the SDL event queue. Window events and the fullscreen keys
    // (F11, Alt+Enter) are handled here; every other event goes to `forward`.
    WindowEvents pollEvents(const std::function<void(const SDL_Event&)>& forward = {});
    // For callers that run their own event loop: true when the window used the event.
    bool handleEvent(const SDL_Event& event, WindowEvents& out);

    void setFullscreen(bool on);
    void toggleFullscreen() { setFullscreen(!fullscreen_); }
    bool fullscreen() const { return fullscreen_; }

    // Drawable size in pixels (what UI rectangles and screenshots use).
    int width() const { return drawableW_; }
    int height() const { return drawableH_; }
    // Drawable pixels per window point (2 on a high-DPI display).
    float pixelScale() const;

    bool minimised() const { return minimised_; }
    bool focused() const { return focused_; }
    bool suspended() const { return minimised_ || !focused_; }

    // Shows the frame: takes a requested screenshot first, swaps, waits for the
    // GPU when finishFrames is set, then sleeps to honour the frame-rate cap.
    void present();
    std::uint64_t frames() const { return frames_; }
    // Seconds the last present() waited to honour the frame-rate cap.
    double capWait() const { return capWait_; }
    // Seconds between the display's refreshes (60 Hz when it does not say).
    double displayInterval() const { return displayInterval_; }
    // Whether frames are paced by the game at the display's rate (vsync has no effect).
    bool selfPaced() const { return pacing_.active(); }

    // The screenshot is taken from the next presented frame.
    void requestScreenshot(std::filesystem::path path) { screenshotPath_ = std::move(path); }
    // The frame drawn so far (call after rendering, before present), top row first, RGBA.
    std::vector<std::uint8_t> readPixels() const;
    // Writes the frame drawn so far as a PNG; `error` says what went wrong.
    bool saveScreenshot(const std::filesystem::path& path, std::string& error) const;

private:
    bool createContext(std::string& error);
    void updateDrawableSize();
    void capFrameRate();

    WindowConfig config_;
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    bool videoInit_ = false;
    bool gles_ = false;
    int samples_ = 0;
    bool fullscreen_ = false;
    bool minimised_ = false;
    bool focused_ = true;
    int drawableW_ = 0, drawableH_ = 0;
    std::uint64_t frames_ = 0;
    std::uint64_t nextFrameTicks_ = 0;
    std::uint64_t lastCapEnd_ = 0;
    double capWait_ = 0;
    double displayInterval_ = 1.0 / 60;
    SelfPacing pacing_;
    std::filesystem::path screenshotPath_;
};

} // namespace eb
