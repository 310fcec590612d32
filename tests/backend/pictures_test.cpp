// What every platform backend's picture decoder promises: built into both test
// programs, so the headless decoder (libpng) and the desktop's (SDL_image)
// answer the same cases alike.
#include "platform/ui/picture.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <png.h>
#include <string>

namespace {

// Gives the decoder a picture from the game's content, pictures encoded in memory and broken
// input, and checks the pixels or the reason that come back. The helper encodes a picture whose
// bytes are all 0x80 with libpng's simplified writer. It calls the writer twice, first to learn
// the size and then to fill a string of that size, and returns an empty string if the second call
// fails.
std::string pngOf(int width, int height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4, 0x80);
    png_alloc_size_t size = 0;
    // With a null buffer libpng writes no data and reports the room needed in `size`, which the
    // second call takes as its limit.
    png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr);
    std::string out(size, '\0');
    if (!png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr)) return {};
    // The second call sets `size` to the bytes really written, so any spare room is cut off.
    out.resize(size);
    return out;
}

TEST(BackendPictures, DecodesTheGamesPngsToStraightRgba) {
    const auto file = std::filesystem::path(EB_SOURCE_DIR) / "content/Sprites/UI/gem.png";
    std::string why;
    eb::Picture p = eb::decodePicture(file, "Sprites/UI/gem", why);
    ASSERT_TRUE(p) << why;
    EXPECT_EQ(p->name, "Sprites/UI/gem");
    EXPECT_EQ(p->width, 128);
    EXPECT_EQ(p->rgba.size(), static_cast<std::size_t>(p->width) * p->height * 4);

    p = eb::decodePictureBytes(pngOf(3, 2), "made", why);
    ASSERT_TRUE(p) << why;
    EXPECT_EQ(p->width, 3);
    EXPECT_EQ(p->height, 2);
    // Colour and alpha are both 0x80, so a decoder that multiplied alpha in would give about 0x40
    // here: 128 * 128 / 255 is 64.
    EXPECT_EQ(p->rgba[0], 0x80);
}

TEST(BackendPictures, RefusesWhatIsNoPictureOrTooLargeWithAReason) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* says; // in `why`; null: any reason
    };
    // The cut PNG keeps its 8-byte signature and 25-byte header chunk, 33 of the 40 bytes, so its
    // size is readable but its pixels are gone. The wide one is a single column over the limit.
    const Case cases[] = {
        {"empty", "", "no picture data"},
        {"not a picture", "GIF? no, just text", nullptr},
        {"cut short", pngOf(8, 8).substr(0, 40), nullptr},
        {"wider than any screen", pngOf(4097, 1), "larger than 4096x4096"},
    };
    for (const Case& c : cases) {
        // Fresh for each case, so a reason left by an earlier one can't satisfy the checks.
        std::string why;
        EXPECT_FALSE(eb::decodePictureBytes(c.bytes, c.name, why)) << c.name;
        EXPECT_FALSE(why.empty()) << c.name;
        if (c.says) {
            EXPECT_NE(why.find(c.says), std::string::npos) << c.name << ": " << why;
        }
    }
    std::string why;
    EXPECT_FALSE(eb::decodePicture("/no/such/picture.png", "missing", why));
    EXPECT_FALSE(why.empty());
}

} // namespace
