// Text drawn by the browser's canvas with the game's font file
// (platform/web/js/media.js), measured and wrapped as the desktop does.
#include "platform/render/font.hpp"

#include <algorithm>
#include <cstdint>

extern "C" {
int eb_web_font_open(const char* bytes, int len, int size, char* why, int whySize);
void eb_web_font_close(int face);
void eb_web_font_measure(int face, const char* text, int wrap, int* size);
int eb_web_font_fitting(int face, const char* text, int pixels);
void eb_web_font_layout(int face, const char* text, int wrap, int* size);
// Takes neither face nor text: it relies on the eb_web_font_layout call just before it.
void eb_web_font_draw(int align, int width, int height, std::uint8_t* alpha);
}

namespace eb::font {

namespace {

// A Face here is no object but the browser's integer handle carried in a pointer, so it must not
// be dereferenced; this turns the address back into the number.
int id(Face& face) {
    return static_cast<int>(reinterpret_cast<std::intptr_t>(&face));
}

} // namespace

bool start(std::string&) {
    return true;
}

void stop() {}

Face* open(const std::vector<char>& bytes, int pixelSize, std::string& why) {
    char problem[256] = {};
    int face =
        eb_web_font_open(bytes.data(), static_cast<int>(bytes.size()), pixelSize, problem, sizeof problem);
    // Handle 0 means failure and becomes a null Face. The buffer starts zeroed, so `why` is a
    // valid string even if nothing was written.
    if (!face) why = problem;
    return reinterpret_cast<Face*>(static_cast<std::intptr_t>(face));
}

void close(Face* face) {
    if (face) eb_web_font_close(id(*face));
}

Vec2 measure(Face& face, const std::string& text, int wrapWidth) {
    int size[2] = {};
    eb_web_font_measure(id(face), text.c_str(), wrapWidth, size);
    return {static_cast<float>(size[0]), static_cast<float>(size[1])};
}

std::size_t fitting(Face& face, const std::string& text, int pixels) {
    // The cap keeps the result within the text; a negative answer becomes a huge size_t and is
    // capped as well.
    return std::min(static_cast<std::size_t>(eb_web_font_fitting(id(face), text.c_str(), pixels)),
                    text.size());
}

bool rasterise(Face& face, const std::string& text, int wrapWidth, HAlign align, int maxPixels, Coverage& out,
               std::string& why) {
    int size[2] = {};
    eb_web_font_layout(id(face), text.c_str(), wrapWidth, size);
    if (size[0] <= 0 || size[1] <= 0) {
        why = "nothing to draw";
        return false;
    }
    // Layout larger than maxPixels is cropped, not scaled: 5000 wide with a limit of 4096 gives
    // 4096 columns. The buffer must have exactly this size before drawing, one byte per pixel.
    // `out` is untouched on failure.
    out.width = std::min(size[0], maxPixels);
    out.height = std::min(size[1], maxPixels);
    out.alpha.assign(static_cast<std::size_t>(out.width) * out.height, 0);
    eb_web_font_draw(static_cast<int>(align), out.width, out.height, out.alpha.data());
    return true;
}

} // namespace eb::font
