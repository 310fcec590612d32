#pragma once
// Minimal PNG encoder: 8-bit RGBA, one zlib stream, no filtering tricks.
#include <cstdint>
#include <string>
#include <vector>

namespace eb::sprites {

// `rgba` holds width * height * 4 bytes, rows top to bottom. Returns the file,
// or an empty vector when compression fails.
std::vector<std::uint8_t> encodePng(int width, int height, const std::vector<std::uint8_t>& rgba);

} // namespace eb::sprites
