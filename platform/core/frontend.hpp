#pragma once
// What drives frames: a window with real input and a clock, or nothing at
// all for headless runs.
#include <string>

namespace eb {

class Engine;

class Frontend {
public:
    virtual ~Frontend() = default;
    // Collects events into the engine's input; false when the player quit.
    virtual bool pump(Engine&) { return true; }
    // True while the game should not advance (minimised, focus lost).
    virtual bool suspended() const { return false; }
    // Draws and presents the frame just run.
    virtual void present(Engine&) {}
    // Seconds since some fixed point, for frame times of real-time runs.
    virtual double now() const;
    virtual bool screenshot(Engine&, const std::string& /*file*/, std::string& error) {
        error = "screenshots need the renderer";
        return false;
    }
    virtual bool headless() const { return true; }
};

} // namespace eb
