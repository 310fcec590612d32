#pragma once
// A mono 16-bit sine WAV, written the way any tool would, for sound tests.

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>

namespace ebtest {

// `amplitude` in 16-bit units, `step` the phase advance per sample in radians.
inline void writeWav(const std::filesystem::path& file, float seconds, float amplitude = 8000,
                     float step = 0.06f, int rate = 22050) {
    const auto n = static_cast<std::uint32_t>(seconds * rate);
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    out << "RIFF";
    u32(36 + n * 2);
    out << "WAVEfmt ";
    u32(16);
    u16(1);
    u16(1);
    u32(static_cast<std::uint32_t>(rate));
    u32(static_cast<std::uint32_t>(rate * 2));
    u16(2);
    u16(16);
    out << "data";
    u32(n * 2);
    for (std::uint32_t i = 0; i < n; ++i)
        u16(static_cast<std::uint16_t>(
            static_cast<std::int16_t>(amplitude * std::sin(static_cast<float>(i) * step))));
}

} // namespace ebtest
