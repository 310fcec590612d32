// Headless builds decode PNG with libpng: the game's pictures and house ads
// are PNG, and layout (preserved aspect, sliced panels) needs their sizes.
#include "platform/ui/picture.hpp"

#include <png.h>

namespace eb {

namespace {

// The header is read first, so a picture wider or taller than `largest` is refused before its
// pixel buffer is allocated; zero or less lifts that limit.
Picture fromPng(png_image& image, const void* bytes, std::size_t size, const std::string& name,
                std::string& why, int largest) {
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes, size)) {
        why = image.message[0] ? image.message : "not a PNG picture";
        return nullptr;
    }
    const int w = static_cast<int>(image.width), h = static_cast<int>(image.height);
    if (largest > 0 && (w > largest || h > largest)) {
        why = "picture of " + std::to_string(w) + "x" + std::to_string(h) + " is larger than " +
              std::to_string(largest) + "x" + std::to_string(largest);
        // A successful begin leaves libpng state in `image`, so returning before the finish call
        // must free it.
        png_image_free(&image);
        return nullptr;
    }
    // Set after the begin call, which fills in the file's own format; RGBA takes four bytes a
    // pixel, so 10x5 needs 200.
    image.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        why = image.message;
        png_image_free(&image);
        return nullptr;
    }
    return makePicture(name, w, h, std::move(pixels));
}

} // namespace

Picture decodePictureBytes(std::string_view bytes, const std::string& name, std::string& why) {
    if (bytes.empty()) {
        why = "no picture data";
        return nullptr;
    }
    if (!pictureFits(bytes, why)) return nullptr;
    // Zeroed because libpng needs the `opaque` pointer null before the begin call.
    png_image image{};
    return fromPng(image, bytes.data(), bytes.size(), name, why, kLargestOutsidePicture);
}

} // namespace eb
