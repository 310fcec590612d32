/*
 * Writes small picture files and hand-built headers into a temporary content folder, then checks
 * what PictureStore and the byte-level helpers make of them. The fixture fills the folder and
 * turns log capture on, so a test can judge a refusal by its empty result and by the warning it
 * leaves. The two header builders return byte strings that go straight to decodePictureBytes and
 * also, once written to disk, through a store.
 */
#include "platform/core/log.hpp"
#include "platform/ui/picture.hpp"
#include "tests/support/temp_dir.hpp"

#include <SDL.h>
#include <SDL_image.h>
#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>

namespace eb {
namespace {

class Pictures : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(root / "Sprites");
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 3, 2, 32, SDL_PIXELFORMAT_RGBA32);
        auto* px = static_cast<std::uint8_t*>(s->pixels);
        // RGBA32 means this byte order on any machine, so the pixel is red 10, green 20, blue 30,
        // alpha 40; the loading test reads 10 and 40 back.
        for (int i = 0; i < 4; ++i)
            px[i] = static_cast<std::uint8_t>(10 * (i + 1)); // top-left pixel
        ASSERT_EQ(IMG_SavePNG(s, (root / "Sprites" / "Gem.png").string().c_str()), 0);
        SDL_FreeSurface(s);
        std::ofstream(root / "Sprites" / "Broken.png") << "not a png";
        // Capture starts last, so the tests count only lines logged after the files are in place.
        log::startCapture();
    }
    void TearDown() override { log::stopCapture(); }
    std::size_t warnings() const {
        std::size_t n = 0;
        for (const auto& l : log::captured())
            n += l.level == LogLevel::Warning;
        return n;
    }
    ebtest::TempDir tmp{"pictures"};
    // Bound to tmp's path, so it must stay declared after tmp: members are initialised in order of
    // declaration.
    const std::filesystem::path& root = tmp.path();
};

TEST_F(Pictures, LoadsByPathWithOrWithoutExtension) {
    PictureStore store(root);
    Picture p = store.load("Sprites/Gem");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->width, 3);
    EXPECT_EQ(p->height, 2);
    ASSERT_EQ(p->rgba.size(), 3u * 2 * 4);
    EXPECT_EQ(p->rgba[0], 10);
    EXPECT_EQ(p->rgba[3], 40);
    EXPECT_EQ(store.load("Sprites/Gem.png")->width, 3);
    EXPECT_EQ(store.load("Sprites/Gem"), p) << "loaded once, shared after";
    EXPECT_EQ(warnings(), 0u);
}

TEST_F(Pictures, BadPathsGiveNothingAndOneWarningEach) {
    PictureStore store(root);
    // A missing file, a file that is no picture, a path that climbs out of the root, and an
    // absolute path.
    for (const char* path : {"Sprites/Missing", "Sprites/Broken", "../outside", "/etc/hostname"}) {
        EXPECT_FALSE(store.load(path)) << path;
        EXPECT_FALSE(store.load(path)) << path;
    }
    // Eight failed loads but four warnings: asking again for a bad path must stay quiet.
    EXPECT_EQ(warnings(), 4u);
    EXPECT_TRUE(std::any_of(log::captured().begin(), log::captured().end(), [](const LogLine& l) {
        return l.text.find("Sprites/Missing") != std::string::npos &&
               l.text.find("not found") != std::string::npos;
    }));
}

// A PNG that says it is w x h, with a damaged body that no decoder should ever reach.
std::string pngClaiming(std::uint32_t w, std::uint32_t h) {
    // The explicit length keeps the zero bytes: 8 of signature, 4 holding the chunk length 13, 4
    // of chunk name.
    std::string b("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
    // Both sizes go high byte first: 30000 is 0x7530 and becomes 00 00 75 30.
    for (std::uint32_t v : {w, h})
        for (int shift = 24; shift >= 0; shift -= 8)
            b += static_cast<char>((v >> shift) & 0xFF);
    b += std::string("\x08\x06\0\0\0", 5) + std::string(4, '\0') + std::string(5000, '\x78');
    return b;
}

// A JPEG whose frame header, after an APP0 segment, says it is w x h.
std::string jpegClaiming(std::uint16_t w, std::uint16_t h) {
    // The APP0 length of 16 counts its own two bytes, so 4 + 16 = 20 lands exactly on the frame
    // marker added next.
    std::string b("\xFF\xD8\xFF\xE0\x00\x10JFIF\0\x01\x01\0\0\x01\0\x01\0\0", 20);
    b += std::string("\xFF\xC0\x00\x11\x08", 5);
    // A JPEG frame gives height before width, the reverse of a PNG.
    b += {static_cast<char>(h >> 8), static_cast<char>(h & 0xFF), static_cast<char>(w >> 8),
          static_cast<char>(w & 0xFF)};
    b += std::string("\x03\x01\x22\0\x02\x11\x01\x03\x11\x01", 10) + std::string(4000, '\x55');
    return b;
}

TEST_F(Pictures, PicturesLargerThanTheLimitAreRefusedFromTheirHeaderBeforeAnyDecoding) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* why; // what the refusal says
    };
    // 4097x1 has few pixels, so each side must be checked and not just the area. 2^31 is one more
    // than a signed 32-bit int can hold. The cut PNG keeps 20 bytes, which ends it after the
    // width.
    const Case cases[] = {
        {"PNG 30000x30000", pngClaiming(30000, 30000), "picture of 30000x30000 is larger than 4096x4096"},
        {"PNG 20000x20000", pngClaiming(20000, 20000), "picture of 20000x20000 is larger than 4096x4096"},
        {"PNG one pixel too wide", pngClaiming(4097, 1), "picture of 4097x1 is larger"},
        {"PNG of 2^31 rows", pngClaiming(1, 0x80000000u), "gives a size of 1x2147483648"},
        {"PNG of no pixels", pngClaiming(0, 10), "gives a size of 0x10"},
        {"JPEG 30000x30000", jpegClaiming(30000, 30000), "picture of 30000x30000 is larger than 4096x4096"},
        {"JPEG with no frame", std::string("\xFF\xD8\xFF\xD9", 4), "the JPEG's header is damaged"},
        {"PNG cut in its header", pngClaiming(10, 10).substr(0, 20), "the PNG has no header"},
        {"a GIF", "GIF89a\x10\x00\x10\x00", "neither a PNG nor a JPEG"},
    };
    for (auto& c : cases) {
        std::string why;
        EXPECT_FALSE(decodePictureBytes(c.bytes, c.name, why)) << c.name;
        EXPECT_NE(why.find(c.why), std::string::npos) << c.name << ": " << why;
        // Content pictures go the same way as creatives.
        std::ofstream(root / "Sprites" / "Huge.png", std::ios::binary) << c.bytes;
        // A store loads a path once, so each round needs a new one to see the rewritten Huge.png.
        PictureStore store(root);
        EXPECT_FALSE(store.load("Sprites/Huge")) << c.name;
        EXPECT_TRUE(std::any_of(log::captured().begin(), log::captured().end(), [&](const LogLine& l) {
            return l.text.find("Sprites/Huge") != std::string::npos &&
                   l.text.find(c.why) != std::string::npos;
        })) << c.name;
        // The 30000x30000 PNG and JPEG expect the same words, so an older line could satisfy a
        // later round's search.
        log::startCapture();
    }
}

TEST_F(Pictures, TheHeaderGivesTheSizeOfRealPngsAndJpegs) {
    // Unequal sides expose a swap of width and height, and 300 needs both bytes of a JPEG's size
    // field.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 300, 170, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(s, nullptr, 0xFF336699u);
    ASSERT_EQ(IMG_SaveJPG(s, (root / "p.jpg").string().c_str(), 80), 0) << SDL_GetError();
    ASSERT_EQ(IMG_SavePNG(s, (root / "p.png").string().c_str()), 0);
    SDL_FreeSurface(s);
    for (const char* file : {"p.jpg", "p.png"}) {
        std::ifstream in(root / file, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        int w = 0, h = 0;
        std::string why;
        ASSERT_TRUE(pictureSize(bytes, w, h, why)) << file << ": " << why;
        EXPECT_EQ(w, 300) << file;
        EXPECT_EQ(h, 170) << file;
        EXPECT_TRUE(pictureFits(bytes, why)) << file;
        // One side over the limit is enough: 170 is within 256, 300 is not.
        EXPECT_FALSE(pictureFits(bytes, why, 256)) << file;
        EXPECT_EQ(why, "picture of 300x170 is larger than 256x256");
    }
}

} // namespace
} // namespace eb
