// Text rasterised by SDL_ttf (FreeType and HarfBuzz).
#include "platform/render/font.hpp"

#include <SDL.h>
#include <SDL_ttf.h>
#include <algorithm>

namespace eb::font {

namespace {

// Face is only an opaque name for a TTF_Font: open() casts one way and this casts back, so a Face
// must come from open().
TTF_Font* raw(Face& f) {
    return reinterpret_cast<TTF_Font*>(&f);
}

// The plain SDL_ttf calls lay out a single line, so a line break needs the wrapping path even
// without a width limit.
bool wraps(const std::string& text, int wrapWidth) {
    return wrapWidth > 0 || text.find('\n') != std::string::npos;
}

} // namespace

bool start(std::string& why) {
    // SDL_ttf counts its starts, so each successful start() needs its own stop().
    if (TTF_Init() == 0) return true;
    why = SDL_GetError();
    return false;
}

void stop() {
    TTF_Quit();
}

Face* open(const std::vector<char>& bytes, int pixelSize, std::string& why) {
    // The stream reads from `bytes` without copying, and glyphs are loaded as they are needed: the
    // vector must stay alive and unchanged until close().
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    // The 1 hands the stream to SDL_ttf, which closes it with the font and also when opening
    // fails.
    TTF_Font* f = rw ? TTF_OpenFontRW(rw, 1, pixelSize) : nullptr;
    if (!f) why = SDL_GetError();
    return reinterpret_cast<Face*>(f);
}

void close(Face* face) {
    if (face) TTF_CloseFont(raw(*face));
}

Vec2 measure(Face& face, const std::string& text, int wrapWidth) {
    if (!wraps(text, wrapWidth)) {
        int w = 0, h = 0;
        TTF_SizeUTF8(raw(face), text.c_str(), &w, &h);
        return {static_cast<float>(w), static_cast<float>(h)};
    }
    // Wrapped layout is only known by rendering it; measuring is rare.
    SDL_Surface* surf = TTF_RenderUTF8_Blended_Wrapped(raw(face), text.c_str(), SDL_Color{255, 255, 255, 255},
                                                       static_cast<Uint32>(std::max(wrapWidth, 0)));
    // Text that cannot be rendered measures as 0 by 0.
    if (!surf) return {};
    Vec2 size{static_cast<float>(surf->w), static_cast<float>(surf->h)};
    SDL_FreeSurface(surf);
    return size;
}

// Returns a length in bytes, while SDL_ttf counts characters. If measuring fails, the whole text
// is taken to fit.
std::size_t fitting(Face& face, const std::string& text, int pixels) {
    int fits = 0, width = 0;
    if (TTF_MeasureUTF8(raw(face), text.c_str(), pixels, &width, &fits) != 0) return text.size();
    std::size_t at = 0;
    // Each round steps over one lead byte and then its continuation bytes (10xxxxxx), so a
    // character is never split. For "aé€" with 2 fitting characters, `at` goes to 1 and then 3.
    for (int chars = 0; at < text.size() && chars < fits; ++chars)
        for (++at; at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80;)
            ++at;
    return at;
}

bool rasterise(Face& face, const std::string& text, int wrapWidth, HAlign align, int maxPixels, Coverage& out,
               std::string& why) {
    const SDL_Color white{255, 255, 255, 255};
    SDL_Surface* surf = nullptr;
    if (wraps(text, wrapWidth)) {
        // Alignment is stored in the font and outlasts the call, so it is set before each wrapped
        // render.
        TTF_SetFontWrappedAlign(raw(face), align == HAlign::Center  ? TTF_WRAPPED_ALIGN_CENTER
                                           : align == HAlign::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                                                    : TTF_WRAPPED_ALIGN_LEFT);
        surf = TTF_RenderUTF8_Blended_Wrapped(raw(face), text.c_str(), white,
                                              static_cast<Uint32>(std::max(wrapWidth, 0)));
    } else {
        surf = TTF_RenderUTF8_Blended(raw(face), text.c_str(), white);
    }
    // The fixed format puts alpha in the top 8 bits of each pixel, which the shift by 24 below
    // relies on.
    SDL_Surface* argb = surf ? SDL_ConvertSurfaceFormat(surf, SDL_PIXELFORMAT_ARGB8888, 0) : nullptr;
    if (surf) SDL_FreeSurface(surf);
    if (!argb) {
        why = SDL_GetError();
        return false;
    }
    // Only the coverage is kept; the texture's swizzle reads it as white with alpha.
    out.height = std::min(argb->h, maxPixels);
    // Larger text is cut off at the right and bottom, not scaled down.
    out.width = std::min(argb->w, maxPixels);
    out.alpha.assign(static_cast<std::size_t>(out.width) * out.height, 0);
    for (int y = 0; y < out.height; ++y) {
        // Pitch is in bytes and may include padding, so rows are stepped through a byte pointer
        // before the cast to pixels.
        const auto* row = reinterpret_cast<const Uint32*>(static_cast<const std::uint8_t*>(argb->pixels) +
                                                          static_cast<std::ptrdiff_t>(argb->pitch) * y);
        for (int x = 0; x < out.width; ++x)
            out.alpha[static_cast<std::size_t>(y) * out.width + x] = static_cast<std::uint8_t>(row[x] >> 24);
    }
    SDL_FreeSurface(argb);
    return true;
}

} // namespace eb::font
