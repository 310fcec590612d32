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
    float remaining = 0; // seconds of the advertisement left
    float skipIn = -1;   // seconds until it may be skipped; 0 skippable now; below 0 never
    std::string label = "Ad";
};

void drawAdOverlay(DrawList& list, const AdOverlay& ad, int width, int height);
// Where the skip control sits on a screen of that size.
Rect adSkipButton(int width, int height);
bool contains(const Rect& r, float x, float y);

// A PNG or JPEG held in memory (a downloaded creative); empty with `why` set when it does not decode.
Picture decodePictureBytes(std::string_view bytes, const std::string& name, std::string& why);

// A thread SDL knows about, so that what SDL keeps per thread (its error
// text, set while decoding creatives) goes when the thread ends.
class SdlThread {
public:
    explicit SdlThread(std::function<void()> body);
    ~SdlThread() { join(); }
    SdlThread(const SdlThread&) = delete;
    SdlThread& operator=(const SdlThread&) = delete;
    void join();

private:
    std::function<void()> body_;
    void* thread_ = nullptr;
};

} // namespace eb
