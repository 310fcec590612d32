#pragma once
// Text rasterised with a font file, as the renderer's text cache asks for it.
// The platform backend provides it: SDL_ttf on the desktop (platform/sdl/font.cpp).
#include "platform/render/draw_list.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace eb::font {

// One font at one pixel size.
struct Face;

// Starts the rasteriser once per text cache; false with `why` when it cannot.
bool start(std::string& why);
void stop();

// The font in `bytes` (which must outlive the face) at `pixelSize`; null with `why`.
Face* open(const std::vector<char>& bytes, int pixelSize, std::string& why);
void close(Face* face);

// Size in pixels of `text` as drawn, wrapped at `wrapWidth` when above 0 or when it has line breaks.
Vec2 measure(Face& face, const std::string& text, int wrapWidth);
// How many bytes of a single-line `text` fit within `pixels`, never cutting a character.
std::size_t fitting(Face& face, const std::string& text, int pixels);

// White text's coverage, one byte a pixel, rows top to bottom.
struct Coverage {
    int width = 0, height = 0;
    std::vector<std::uint8_t> alpha;
};
// Wraps as `measure` does, aligning wrapped lines with `align`; at most
// `maxPixels` either side (larger text keeps its top left). False with `why`.
bool rasterise(Face& face, const std::string& text, int wrapWidth, HAlign align, int maxPixels, Coverage& out,
               std::string& why);

} // namespace eb::font
