#pragma once
// What the page (web/js/frontend.js) hands the frontend: presses, keys and
// visibility, queued as they arrive and applied at the next frame's pump.
#include <functional>

namespace eb::web {

// Game keys are the desktop's (SDL's) codes; frontend.js maps the browser's names to them.
struct PageInput {
    virtual ~PageInput() = default;
    // A press at a point of the canvas, in its pixels; outside it for a press on the margins.
    virtual void press(float x, float y) = 0;
    virtual void key(int code) = 0;
    // The tab was hidden (or the phone locked), or shown again.
    virtual void hidden(bool hidden) = 0;
};

// The frontend that takes the page's events now; null before it opens.
void setPageInput(PageInput* input);

} // namespace eb::web
