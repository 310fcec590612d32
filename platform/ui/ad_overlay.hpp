#pragma once
// How an advertisement looks over the suspended game: the creative fitted to
// the screen on black, a countdown, and the skip control once it may be used.
#include "platform/render/draw_list.hpp"
#include "platform/ui/picture.hpp"

#include <functional>
#include <string>
#include <string_view>

namespace eb {

struct AdOverlay {
    Picture creative;
    float remaining = 0;   // seconds of the advertisement left
    float skipIn = -1;     // seconds until it may be skipped; 0 skippable now; below 0 never
    bool closable = false; // past the longest any ad may hold the player: a close control
    bool paused = false;   // held after a click through, until the next tap
    std::string label = "Ad";
};

void drawAdOverlay(DrawList& list, const AdOverlay& ad, int width, int height);
// Where the skip (or close) control sits on a screen of that size.
Rect adSkipButton(int width, int height);
bool contains(const Rect& r, float x, float y);

// A background thread at low priority (when cores are short, the frame goes
// first), made by the platform backend: on the desktop SDL's own, so that what
// SDL keeps per thread (its error text, set while decoding creatives) goes
// when the thread ends.
class WorkerThread {
public:
    explicit WorkerThread(std::function<void()> body);
    ~WorkerThread() { join(); }
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;
    void join();

private:
    std::function<void()> body_;
    void* thread_ = nullptr;
};

} // namespace eb
