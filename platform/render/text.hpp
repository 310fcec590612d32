#pragma once
// Text rasterised by the platform's font rasteriser (render/font.hpp) into GL
// textures, cached per string. Glyphs are
// rendered white into an alpha-only texture and tinted when drawn, so a text
// whose colour or alpha animates costs no new rasterisation.
#include "platform/render/draw_list.hpp"

#include <cstdint>
#include <filesystem>
#include <list>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace eb::font {
struct Face;
} // namespace eb::font

namespace eb {

struct TextTexture {
    unsigned texture = 0; // GL name
    int width = 0, height = 0;
};

class TextCache {
public:
    // What one text may draw: longer texts are cut (with one warning), so a
    // runaway string cannot stall a frame or exhaust memory.
    static constexpr std::size_t kMaxBytes = 4096;
    static constexpr int kMaxPixels = 4096; // either side of the rasterised text
    // `text` cut to kMaxBytes at a character boundary.
    static std::string_view bounded(std::string_view text);

    // No font until one is set: whoever makes the renderer says which file.
    explicit TextCache(const std::filesystem::path& fontFile = {});
    ~TextCache();
    TextCache(const TextCache&) = delete;
    TextCache& operator=(const TextCache&) = delete;

    // False (with one warning) when the font cannot be read; text then draws nothing.
    bool setFont(const std::filesystem::path& fontFile);
    // The first of these files that exists (the installed font, then the build
    // tree's); warns once when there is none.
    void setFirstFont(const std::vector<std::filesystem::path>& fontFiles);
    bool hasFont() const { return !fontBytes_.empty(); }

    // Size in pixels of the text as it would be drawn (no GL needed).
    Vec2 measure(std::string_view text, int pixelSize, int wrapWidth = 0);

    // The texture for this text, rasterised on first use. Needs a GL context.
    // Empty text, a missing font or a failed rasterisation give nullptr.
    const TextTexture* get(std::string_view text, int pixelSize, int wrapWidth = 0,
                           HAlign align = HAlign::Left);

    // Called once per drawn frame: drops textures not used for `maxIdleFrames`
    // frames, and the least recently used ones beyond `maxEntries`.
    void endFrame();
    void setLimits(int maxIdleFrames, std::size_t maxEntries);
    // Deletes every texture (before the GL context goes away).
    void releaseTextures();

    std::size_t size() const { return entries_.size(); }
    int rasterisedThisFrame() const { return rasterisedThisFrame_; }
    std::uint64_t rasterisedTotal() const { return rasterisedTotal_; }

private:
    struct Entry {
        std::string key;
        TextTexture tex;
        std::uint64_t lastUsed = 0;
    };
    font::Face* face(int pixelSize);
    void drop(std::list<Entry>::iterator it);

    std::filesystem::path fontFile_;
    std::vector<char> fontBytes_;
    std::map<int, font::Face*> fonts_;
    bool ttfInit_ = false;
    bool warnedRaster_ = false;

    std::list<Entry> lru_; // most recent first
    std::unordered_map<std::string, std::list<Entry>::iterator> entries_;
    std::uint64_t frame_ = 0;
    // A counter makes a new text every frame: its old ones go after a second
    // (not five), which keeps a run's text textures to a few hundred kilobytes.
    int maxIdleFrames_ = 60;
    std::size_t maxEntries_ = 512;
    int rasterisedThisFrame_ = 0;
    std::uint64_t rasterisedTotal_ = 0;
};

} // namespace eb
