/*
 * Owns an SDL window and its GL context, turns SDL events into flags for the caller, and shows
 * each frame at a steady rate. open() builds everything through createContext(), and close()
 * undoes whatever was reached, so it also serves as the failure path. present() swaps and calls
 * capFrameRate(), which feeds each frame's own time to SelfPacing and then waits if a cap or
 * pacing applies. In headless mode window_ stays null and videoInit_ false, and the methods check
 * these before touching SDL or GL.
 */
#include "platform/sdl/window.hpp"

#include "platform/core/log.hpp"
#include "platform/render/gl.hpp"

#include <SDL.h>
#include <SDL_image.h>
#include <algorithm>
#include <cstring>

namespace eb {

Window::~Window() {
    close();
}

bool Window::open(const WindowConfig& config, std::string* error) {
    close();
    config_ = config;
    if (config.headless) return true;

    std::string why;
    auto fail = [&](std::string text) {
        // The message is already a std::string by now, so SDL calls made during the cleanup cannot
        // change it.
        close();
        if (error) *error = std::move(text);
        return false;
    };
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
        return fail(std::string("video could not start: ") + SDL_GetError());
    videoInit_ = true;
    if (!createContext(why)) return fail(why);
    // A CPU rasteriser left to run ahead queues whole frames, and their memory,
    // when the machine is busy: there each frame is finished before the next.
    if (gl::softwareRenderer()) config_.finishFrames = true;

    // Interval -1 is adaptive vsync, where a late frame swaps at once instead of waiting for the
    // next refresh. Drivers without it return an error, and plain vsync is tried instead.
    if (SDL_GL_SetSwapInterval(config.vsync ? -1 : 0) != 0 && config.vsync) SDL_GL_SetSwapInterval(1);
    // Read back from the window, because the config only says what was asked for.
    fullscreen_ = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_DisplayMode mode{};
    const int hz =
        SDL_GetWindowDisplayMode(window_, &mode) == 0 && mode.refresh_rate > 0 ? mode.refresh_rate : 60;
    // A 144 Hz display gives about 6.94 ms; an unknown rate counts as 60 Hz, about 16.67 ms.
    displayInterval_ = 1.0 / hz;
    if (config.vsync) pacing_.setInterval(displayInterval_);
    updateDrawableSize();
    log::info("Window " + std::to_string(drawableW_) + "x" + std::to_string(drawableH_) + " on " +
              SDL_GetCurrentVideoDriver() + ", " + reinterpret_cast<const char*>(gl::GetString(GL_VERSION)) +
              (samples_ > 0 ? ", " + std::to_string(samples_) + "x MSAA" : ""));
    return true;
}

namespace {

// Plain handles with no destructor: copies share one window and context, so only one copy may be
// passed to destroy() or handed to the Window.
struct GlSurface {
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
};

void destroy(GlSurface& s) {
    if (s.context) SDL_GL_DeleteContext(s.context);
    if (s.window) SDL_DestroyWindow(s.window);
    // Emptied so that callers can test `window` for success and a second destroy() does nothing.
    s = {};
}

// A window with a current context of the given kind, or nothing with `error` set.
GlSurface makeSurface(const WindowConfig& config, Uint32 flags, bool gles, int samples, std::string& error) {
    // GL attributes are global to SDL and are read when the window and context are created. They
    // must be set before both, and the reset drops what an earlier attempt left.
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                        gles ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, gles ? 0 : 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, samples > 0 ? 1 : 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, samples);
    GlSurface s;
    s.window = SDL_CreateWindow(config.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                config.width, config.height, flags);
    if (!s.window) {
        error = std::string("window could not be created: ") + SDL_GetError();
        return s;
    }
    s.context = SDL_GL_CreateContext(s.window);
    if (!s.context) {
        error = std::string("no OpenGL 3.3 or OpenGL ES 3.0 context: ") + SDL_GetError();
        destroy(s);
        return s;
    }
    const char* missing = "";
    // Entry points are looked up once the new context is current, which SDL_GL_CreateContext sees
    // to. If one is missing, the surface is destroyed and returned empty.
    if (!gl::load(SDL_GL_GetProcAddress, &missing)) {
        error = std::string("the GL driver lacks ") + missing;
        destroy(s);
    }
    return s;
}

// Queries the current context, so the surface being judged must be current when this is called.
int samplesOf() {
    // What the driver really gave (offscreen surfaces may ignore the request).
    GLint buffers = 0, samples = 0;
    gl::GetIntegerv(GL_SAMPLE_BUFFERS, &buffers);
    gl::GetIntegerv(GL_SAMPLES, &samples);
    return buffers > 0 ? samples : 0;
}

} // namespace

// Tries up to two kinds of context and keeps the first that works. If both fail, `error` holds the
// reason of the second attempt, which overwrote the first.
bool Window::createContext(std::string& error) {
    Uint32 flags = SDL_WINDOW_OPENGL;
    if (config_.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (config_.highDpi) flags |= SDL_WINDOW_ALLOW_HIGHDPI;
    if (config_.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;

    // Desktop GL first (or GLES when asked), then the other one, without
    // multisampling: that costs a CPU rasteriser more than it is worth, and
    // asking for it there only to drop it would make the driver start twice.
    for (bool es : {config_.gles, !config_.gles}) {
        GlSurface plain = makeSurface(config_, flags, es, 0, error);
        if (!plain.window) continue;
        GlSurface chosen = plain;
        // The plain surface stays alive while a multisampled one is tried, so there is something
        // to fall back on. With msaa at 4 and a driver that reports no sample buffers, the plain
        // one is kept and samples_ ends up 0.
        if (config_.msaa > 0 && !gl::softwareRenderer()) {
            std::string ignored;
            GlSurface msaa = makeSurface(config_, flags, es, config_.msaa, ignored);
            if (msaa.window && samplesOf() > 0) {
                destroy(plain);
                chosen = msaa;
            } else {
                destroy(msaa);
                // Creating the second surface made its context current. The plain one has to be
                // made current again and the entry points reloaded, since on some platforms they
                // belong to a context.
                SDL_GL_MakeCurrent(plain.window, plain.context);
                gl::load(SDL_GL_GetProcAddress);
            }
        } else if (config_.msaa > 0) {
            log::info("Software rasteriser: multisampling off");
        }
        window_ = chosen.window;
        context_ = chosen.context;
        gles_ = es;
        samples_ = samplesOf();
        return true;
    }
    return false;
}

// Releases in reverse order of creation. Each handle is tested and then cleared, so calling this
// twice, or after a half-finished open(), does no harm.
void Window::close() {
    if (context_) SDL_GL_DeleteContext(context_);
    context_ = nullptr;
    if (window_) SDL_DestroyWindow(window_);
    window_ = nullptr;
    // SDL counts subsystem starts, so this stop must match a start that succeeded.
    if (videoInit_) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    videoInit_ = false;
    drawableW_ = drawableH_ = 0;
    minimised_ = false;
    focused_ = true;
}

void Window::updateDrawableSize() {
    if (!window_) return;
    SDL_GL_GetDrawableSize(window_, &drawableW_, &drawableH_);
}

// A drawable 2560 pixels wide in a window of 1280 points gives 2. A missing window or zero width
// gives 1, which avoids dividing by zero.
float Window::pixelScale() const {
    if (!window_) return 1.0f;
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    return w > 0 ? static_cast<float>(drawableW_) / static_cast<float>(w) : 1.0f;
}

void Window::setFullscreen(bool on) {
    if (!window_ || on == fullscreen_) return;
    if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
        log::warning(std::string("Fullscreen could not be ") + (on ? "entered" : "left") + ": " +
                     SDL_GetError());
        // fullscreen_ keeps its old value here, which is how handleEvent() can tell that a toggle
        // failed.
        return;
    }
    fullscreen_ = on;
    updateDrawableSize();
}

// Flags in `out` are only ever set, not cleared, so one WindowEvents can gather several events.
// False means the event is left for someone else.
bool Window::handleEvent(const SDL_Event& e, WindowEvents& out) {
    switch (e.type) {
    case SDL_QUIT:
    case SDL_APP_TERMINATING:
        out.quit = true;
        return true;
    case SDL_APP_WILLENTERBACKGROUND:
        minimised_ = true;
        out.minimised = true;
        return true;
    case SDL_APP_DIDENTERFOREGROUND:
        minimised_ = false;
        out.restored = true;
        return true;
    case SDL_KEYDOWN: {
        const auto& k = e.key;
        bool toggle =
            k.keysym.sym == SDLK_F11 ||
            ((k.keysym.sym == SDLK_RETURN || k.keysym.sym == SDLK_KP_ENTER) && (k.keysym.mod & KMOD_ALT));
        if (!toggle) return false;
        // A held key sends repeats; they are used up without toggling, or the window would flip
        // back and forth.
        if (!k.repeat) {
            bool before = fullscreen_;
            toggleFullscreen();
            out.fullscreenChanged = out.fullscreenChanged || before != fullscreen_;
        }
        return true;
    }
    case SDL_WINDOWEVENT:
        // Events of another window are not used here and go on to the caller.
        if (!window_ || e.window.windowID != SDL_GetWindowID(window_)) return false;
        switch (e.window.event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            updateDrawableSize();
            out.resized = true;
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            minimised_ = true;
            out.minimised = true;
            break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
            // Maximising also happens to a window that was never minimised, so the old state is
            // tested before it is cleared.
            if (minimised_) out.restored = true;
            minimised_ = false;
            updateDrawableSize();
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            focused_ = false;
            out.focusLost = true;
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            focused_ = true;
            out.focusGained = true;
            break;
        case SDL_WINDOWEVENT_CLOSE:
            out.quit = true;
            break;
        default:
            break;
        }
        return true;
    default:
        return false;
    }
}

WindowEvents Window::pollEvents(const std::function<void(const SDL_Event&)>& forward) {
    WindowEvents out;
    if (!videoInit_) return out;
    SDL_Event e;
    while (SDL_PollEvent(&e))
        if (!handleEvent(e, out) && forward) forward(e);
    return out;
}

std::vector<std::uint8_t> Window::readPixels() const {
    std::vector<std::uint8_t> pixels;
    if (!window_ || drawableW_ <= 0 || drawableH_ <= 0) return pixels;
    // Widened before multiplying, so large sizes do not overflow int. A width of 1280 gives rows
    // of 5120 bytes.
    const auto row = static_cast<std::size_t>(drawableW_) * 4;
    pixels.resize(row * static_cast<std::size_t>(drawableH_));
    // Rows are packed without padding, as the row arithmetic below expects.
    gl::PixelStorei(GL_PACK_ALIGNMENT, 1);
    gl::ReadPixels(0, 0, drawableW_, drawableH_, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // GL's rows run bottom to top.
    std::vector<std::uint8_t> tmp(row);
    // Swaps row y with its mirror: of 720 rows, 0 trades with 719 and the loop ends after 360
    // swaps. With an odd height the middle row stays put.
    for (int y = 0; y < drawableH_ / 2; ++y) {
        std::uint8_t* a = pixels.data() + row * static_cast<std::size_t>(y);
        std::uint8_t* b = pixels.data() + row * static_cast<std::size_t>(drawableH_ - 1 - y);
        std::memcpy(tmp.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, tmp.data(), row);
    }
    // Blending can leave any alpha in the framebuffer; forcing it to opaque keeps the picture from
    // coming out see-through.
    for (std::size_t i = 3; i < pixels.size(); i += 4)
        pixels[i] = 255;
    return pixels;
}

bool Window::saveScreenshot(const std::filesystem::path& path, std::string& error) const {
    auto fail = [&](std::string why) {
        error = std::move(why);
        return false;
    };
    if (!window_) return fail("no window to take a screenshot of");
    std::vector<std::uint8_t> pixels = readPixels();
    std::error_code ec;
    // `ec` is not looked at: if the folder cannot be made, writing the PNG fails and reports it.
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
    // The surface borrows the memory of `pixels`, which must outlive it.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), drawableW_, drawableH_, 32,
                                                        drawableW_ * 4, SDL_PIXELFORMAT_RGBA32);
    if (!s) return fail(std::string("screenshot surface: ") + SDL_GetError());
    int rc = IMG_SavePNG(s, path.string().c_str());
    // Copied before the surface is freed, as later SDL calls may replace the error text.
    std::string why = rc != 0 ? SDL_GetError() : "";
    SDL_FreeSurface(s);
    if (rc != 0) return fail("screenshot " + path.string() + " could not be written: " + why);
    return true;
}

void Window::present() {
    if (!window_) return;
    // Must come before the swap, after which the back buffer's contents are undefined.
    if (!screenshotPath_.empty()) {
        if (std::string err; !saveScreenshot(screenshotPath_, err))
            log::warning(err);
        else
            log::info("Screenshot written to " + screenshotPath_.string());
        // Cleared after a failure too, so a bad path is not tried again every frame.
        screenshotPath_.clear();
    }
    if (pacing_.active()) {
        // Paced by the game: the frame is finished first and shown on the
        // schedule, so the picture changes at even intervals, not the loop.
        gl::Finish();
        capFrameRate();
        SDL_GL_SwapWindow(window_);
    } else {
        SDL_GL_SwapWindow(window_);
        if (config_.finishFrames) gl::Finish();
        capFrameRate();
    }
    ++frames_;
}

void SelfPacing::setInterval(double seconds) {
    interval_ = seconds > 0 ? seconds : 0;
    count_ = 0;
    if (interval_ <= 0) active_ = false;
}

// Judges whole batches of kFrames, not a sliding window. At 60 Hz pacing turns on when the median
// is below 12.5 ms and off when it is above 15 ms; in between the state stays. The median keeps a
// few slow frames from deciding.
void SelfPacing::frame(double ownSeconds) {
    if (interval_ <= 0) return;
    recent_[count_++] = ownSeconds;
    if (count_ < kFrames) return;
    count_ = 0;
    // Reorders recent_, which is fine because the batch is complete and the next one overwrites
    // it.
    std::nth_element(recent_, recent_ + kFrames / 2, recent_ + kFrames);
    const double median = recent_[kFrames / 2];
    if (!active_ && median < kOnBelow * interval_) {
        active_ = true;
        log::info("Frames come every " + std::to_string(median * 1000).substr(0, 5) +
                  " ms although vsync was asked for: the game keeps the display's pace itself");
    } else if (active_ && median > kOffAbove * interval_) {
        active_ = false;
    }
}

void Window::capFrameRate() {
    capWait_ = 0;
    const std::uint64_t freq = SDL_GetPerformanceFrequency();
    std::uint64_t now = SDL_GetPerformanceCounter();
    // The frame's own time: from the end of the last wait to now.
    if (lastCapEnd_ != 0) pacing_.frame(static_cast<double>(now - lastCapEnd_) / static_cast<double>(freq));
    // Set even when no cap applies, so the next frame is still measured. After a wait it is moved
    // to the wait's end.
    lastCapEnd_ = now;
    const double perSecond =
        pacing_.active() ? 1.0 / pacing_.interval() : static_cast<double>(std::max(config_.fpsCap, 0));
    if (perSecond <= 0) return;
    const auto period = static_cast<std::uint64_t>(static_cast<double>(freq) / perSecond);
    const std::uint64_t start = now;
    // A frame that ran late starts a new schedule instead of racing to catch up.
    if (nextFrameTicks_ == 0 || now > nextFrameTicks_ + period) nextFrameTicks_ = now;
    // Counting from the old deadline rather than from now keeps the average rate exact. With a 10
    // ms period and a deadline at 100, a frame done at 103 waits until 110; one done at 115
    // restarts and waits until 125.
    nextFrameTicks_ += period;
    while (true) {
        now = SDL_GetPerformanceCounter();
        capWait_ = static_cast<double>(now - start) / static_cast<double>(freq);
        if (now >= nextFrameTicks_) break;
        std::uint64_t leftMs = (nextFrameTicks_ - now) * 1000 / freq;
        // Sleeps short of the deadline because SDL_Delay may overrun: with 5.7 ms left it sleeps
        // 4, and the last stretch is spent polling the counter.
        if (leftMs > 1) SDL_Delay(static_cast<Uint32>(leftMs - 1));
    }
    lastCapEnd_ = now;
}

} // namespace eb
