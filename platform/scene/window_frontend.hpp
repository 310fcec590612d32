#pragma once
// The windowed frontend: a window with a renderer, input and sound. The
// platform backend a program is linked with makes it (platform/sdl/ on the
// desktop); a headless build has none and says so.
#include "platform/core/frontend.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace eb {

struct WindowFrontendConfig {
    // A file to log each frame's time to (--frame-times); empty for none.
    std::string frameTimes;
    // The UI's font: the first of these files that exists.
    std::vector<std::filesystem::path> fonts;
    // A folder of its own for linked shader programs; empty keeps none.
    std::filesystem::path shaderCache;
    // The window's icon (a PNG), set once the first frame is up; empty for none.
    std::filesystem::path icon;
    // The developer overlay at start: "F4" the object page, anything else but
    // "" and "0" the frame figures (F3 and F4 toggle them while playing).
    std::string devOverlay;
    // A run that asked for SDL's offscreen or dummy driver: no real display is fine.
    bool windowlessAllowed = false;
    // Start-up steps as they end, and the first presented frame.
    std::function<void(std::string_view step)> step;
    std::function<void()> firstFramePresented;
};

// Null with `error` set when no window can be opened.
std::unique_ptr<Frontend> makeWindowFrontend(const WindowFrontendConfig& config, std::string& error);

} // namespace eb
