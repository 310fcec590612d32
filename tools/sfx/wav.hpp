#pragma once
// 16-bit mono PCM WAV files.
#include <cstdint>
#include <vector>

namespace eb::sfx {

// The whole file: RIFF header and samples, clamped to [-1, 1] and rounded.
std::vector<std::uint8_t> encodeWav(const std::vector<float>& samples, int sampleRate);

} // namespace eb::sfx
