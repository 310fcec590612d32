// eb-sprites: draws the game's pictures into PNG files.
//   eb-sprites CONTENT_DIR [NAME...]
// Paths are relative to CONTENT_DIR (e.g. Sprites/UI/gem.png); with names
// (like "gem" or "ball3"), only those pictures are drawn.
#include "platform/core/files.hpp"
#include "tools/sprites/png.hpp"
#include "tools/sprites/sprites.hpp"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: eb-sprites CONTENT_DIR [NAME...]\n");
        return 2;
    }
    const std::filesystem::path root = argv[1];
    // Empty when only the directory is given, which means every picture is drawn; a repeated name
    // counts once.
    std::set<std::string> only(argv + 2, argv + argc);
    const auto& sprites = eb::sprites::allSprites();
    auto stem = [](const eb::sprites::Sprite& s) { return std::filesystem::path(s.path).stem().string(); };
    // All names are checked before anything is drawn, so a mistyped one stops the run with no file
    // written.
    for (const std::string& name : only) {
        if (std::none_of(sprites.begin(), sprites.end(), [&](const auto& s) { return stem(s) == name; })) {
            std::fprintf(stderr, "eb-sprites: no picture named \"%s\"\n", name.c_str());
            return 1;
        }
    }

    for (const auto& sprite : sprites) {
        if (!only.empty() && !only.count(stem(sprite))) continue;
        eb::sprites::Canvas canvas(sprite.size);
        sprite.draw(canvas);
        auto png = eb::sprites::encodePng(sprite.size, sprite.size, canvas.rgba8());
        const auto path = root / sprite.path;
        // Preset for the case where encoding yields nothing: the `||` below then skips the write,
        // and this text is what gets printed. Otherwise the write gets the string to report its
        // own failure.
        std::string err = "cannot compress " + sprite.path;
        if (png.empty() || !eb::writeFileAtomic(path, png, &err)) {
            std::fprintf(stderr, "eb-sprites: %s\n", err.c_str());
            // Stops at the first failure; pictures already written stay in place.
            return 1;
        }
        std::printf("%4dx%-4d -> %s\n", sprite.size, sprite.size, path.c_str());
    }
    return 0;
}
