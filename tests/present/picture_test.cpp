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
        for (int i = 0; i < 4; ++i)
            px[i] = static_cast<std::uint8_t>(10 * (i + 1)); // top-left pixel
        ASSERT_EQ(IMG_SavePNG(s, (root / "Sprites" / "Gem.png").string().c_str()), 0);
        SDL_FreeSurface(s);
        std::ofstream(root / "Sprites" / "Broken.png") << "not a png";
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
    for (const char* path : {"Sprites/Missing", "Sprites/Broken", "../outside", "/etc/hostname"}) {
        EXPECT_FALSE(store.load(path)) << path;
        EXPECT_FALSE(store.load(path)) << path;
    }
    EXPECT_EQ(warnings(), 4u);
    EXPECT_TRUE(std::any_of(log::captured().begin(), log::captured().end(), [](const LogLine& l) {
        return l.text.find("Sprites/Missing") != std::string::npos &&
               l.text.find("not found") != std::string::npos;
    }));
}

} // namespace
} // namespace eb
