/*
 * Packs RGBA pixels into a PNG held in memory: rows are filtered, compressed as one zlib stream,
 * then wrapped in chunks behind the signature. The pixel buffer must hold width * height * 4
 * bytes. An empty result means that compression failed.
 */
#include "tools/sprites/png.hpp"

#include <zlib.h>

namespace eb::sprites {

namespace {

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    // PNG stores integers with the high byte first: 128 becomes 00 00 00 80.
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<std::uint8_t>((v >> shift) & 0xff));
}

void chunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& data) {
    // The length counts only the data, not the type or the CRC.
    put32(out, static_cast<std::uint32_t>(data.size()));
    std::size_t typeAt = out.size();
    for (int i = 0; i < 4; i++)
        out.push_back(static_cast<std::uint8_t>(type[i]));
    out.insert(out.end(), data.begin(), data.end());
    // The CRC covers the type and the data.
    uLong crc = crc32(0L, out.data() + typeAt, static_cast<uInt>(out.size() - typeAt));
    put32(out, static_cast<std::uint32_t>(crc));
}

} // namespace

std::vector<std::uint8_t> encodePng(int width, int height, const std::vector<std::uint8_t>& rgba) {
    const auto w = static_cast<std::size_t>(width), h = static_cast<std::size_t>(height);
    // Each row starts with its filter type. "Up" (2) suits smooth gradients well.
    std::vector<std::uint8_t> raw;
    raw.reserve(h * (w * 4 + 1));
    for (std::size_t y = 0; y < h; y++) {
        raw.push_back(2);
        for (std::size_t i = 0; i < w * 4; i++) {
            // The first row is filtered against zeros. Differences wrap modulo 256: 10 under 250
            // is stored as 16, and 250 + 16 wraps back to 10.
            std::uint8_t above = y > 0 ? rgba[(y - 1) * w * 4 + i] : 0;
            raw.push_back(static_cast<std::uint8_t>(rgba[y * w * 4 + i] - above));
        }
    }
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<std::uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 9) != Z_OK)
        return {};
    // compress2 took packedSize as the capacity and left the real length in it, so the spare tail
    // is dropped here.
    packed.resize(packedSize);

    std::vector<std::uint8_t> header;
    put32(header, static_cast<std::uint32_t>(width));
    put32(header, static_cast<std::uint32_t>(height));
    header.insert(header.end(), {8, 6, 0, 0, 0}); // 8-bit, RGBA, deflate, standard filters, no interlace

    std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    chunk(out, "IHDR", header);
    chunk(out, "IDAT", packed);
    chunk(out, "IEND", {});
    return out;
}

} // namespace eb::sprites
