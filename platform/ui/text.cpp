/*
 * Turns strings into GL textures with SDL_ttf and keeps them between frames. A request is
 * shortened to the size limits and looked up by its text and settings; on a miss it is rasterised,
 * reduced to one byte of coverage per pixel and uploaded. The list runs from most to least
 * recently used and the map points into it, so both must change together. endFrame() advances the
 * frame counter and evicts from the old end. Open fonts read from the font bytes held in memory,
 * so they must be closed before those bytes change.
 */
#include "platform/ui/text.hpp"

#include "platform/core/files.hpp"
#include "platform/core/log.hpp"
#include "platform/render/gl.hpp"
#include "platform/sdl/lazy_library.hpp"

#include <SDL.h>
#include <SDL_ttf.h>
#include <algorithm>
#include <cstdlib>

namespace eb {

namespace {

// Expanded twice, for TtfApi's members and in the library's binding callback, so a function added
// here reaches both.
#define EB_TTF_FUNCTIONS(X)                                                                                  \
    X(TTF_Init)                                                                                              \
    X(TTF_Quit)                                                                                              \
    X(TTF_CloseFont)                                                                                         \
    X(TTF_OpenFontRW)                                                                                        \
    X(TTF_SizeUTF8)                                                                                          \
    X(TTF_RenderUTF8_Blended_Wrapped)                                                                        \
    X(TTF_MeasureUTF8)                                                                                       \
    X(TTF_SetFontWrappedAlign)                                                                               \
    X(TTF_RenderUTF8_Blended)

struct TtfApi {
    EB_TTF_FUNCTIONS(EB_LAZY_POINTER)
};

// SDL_ttf (with FreeType and HarfBuzz) is opened with the first text cache,
// that is with the first window.
lazy::Library<TtfApi> library("libSDL2_ttf-2.0.so.0",
                              [](void* lib, const char* soname, TtfApi& api, std::string& problem) {
                                  EB_TTF_FUNCTIONS(EB_LAZY_BIND)
                              });

// Only reached once a text cache has opened the library.
const TtfApi& ttf() {
    return library.api();
}

} // namespace

// The first folder that holds the font wins: EB_CONTENT_DIR, then `content` beside the program,
// then `content` in the working directory. The system path at the end is returned unchecked;
// setFont() reports it if it cannot be read.
std::filesystem::path TextCache::defaultFontPath() {
    const char* name = "DejaVuSans-Bold.ttf";
    std::vector<std::filesystem::path> candidates;
    if (const char* content = std::getenv("EB_CONTENT_DIR")) candidates.emplace_back(content);
    if (char* base = SDL_GetBasePath()) {
        candidates.emplace_back(std::filesystem::path(base) / "content");
        SDL_free(base);
    }
    candidates.emplace_back("content");
    std::error_code ec;
    for (const auto& dir : candidates)
        if (std::filesystem::is_regular_file(dir / "fonts" / name, ec)) return dir / "fonts" / name;
    return std::filesystem::path("/usr/share/fonts/truetype/dejavu") / name;
}

// A failed start is logged and leaves ttfInit_ false, which makes font() return null, so measuring
// gives zero and get() gives null.
TextCache::TextCache(std::filesystem::path fontFile) {
    std::string why;
    if (!library.open(why))
        log::error("Text rendering could not start: SDL_ttf: " + why);
    else if (ttf().TTF_Init() == 0)
        ttfInit_ = true;
    else
        log::error(std::string("Text rendering could not start: ") + SDL_GetError());
    setFont(fontFile);
}

// Fonts have to be closed before TTF_Quit. If the library did not start, font() has opened none,
// so the loop makes no call into it.
TextCache::~TextCache() {
    releaseTextures();
    for (auto& [size, f] : fonts_)
        ttf().TTF_CloseFont(f);
    if (ttfInit_) ttf().TTF_Quit();
}

// Old fonts are closed before their bytes are replaced, and the textures go too because their keys
// do not name the font. True means only that the file was read; it is first parsed when font()
// opens a size.
bool TextCache::setFont(const std::filesystem::path& fontFile) {
    for (auto& [size, f] : fonts_)
        ttf().TTF_CloseFont(f);
    fonts_.clear();
    releaseTextures();
    fontFile_ = fontFile;
    fontBytes_.clear();
    std::string why;
    auto bytes = readFile(fontFile, fileLimit::kFont, &why);
    if (!bytes || bytes->empty()) {
        log::warning("Font " + (why.empty() ? fontFile.string() + ": empty" : why) +
                     "; text will not be drawn");
        return false;
    }
    fontBytes_.assign(bytes->begin(), bytes->end());
    return true;
}

TTF_Font* TextCache::font(int pixelSize) {
    if (fontBytes_.empty() || !ttfInit_) return nullptr;
    // The clamped size is the key, so requests for 2 and 4 share one font.
    pixelSize = std::clamp(pixelSize, 4, 512);
    if (auto it = fonts_.find(pixelSize); it != fonts_.end()) return it->second;
    // SDL reads this memory in place without copying it, so fontBytes_ must stay put while the
    // font is open. The 1 passed below makes SDL_ttf close the stream itself.
    SDL_RWops* rw = SDL_RWFromConstMem(fontBytes_.data(), static_cast<int>(fontBytes_.size()));
    TTF_Font* f = rw ? ttf().TTF_OpenFontRW(rw, 1, pixelSize) : nullptr;
    if (!f) {
        log::warning("Font " + fontFile_.string() + " could not be opened at size " +
                     std::to_string(pixelSize) + ": " + SDL_GetError());
        // With no bytes left, later calls return null at the top, so the warning is not repeated
        // every frame; setFont() starts afresh.
        fontBytes_.clear();
        return nullptr;
    }
    fonts_.emplace(pixelSize, f);
    return f;
}

std::string_view TextCache::bounded(std::string_view text) {
    if (text.size() <= kMaxBytes) return text;
    std::size_t cut = kMaxBytes;
    // text[cut] is the first byte dropped. While it is a UTF-8 continuation byte (10xxxxxx) the
    // cut moves back: if the limit falls on the third byte of a character, it moves back two and
    // the whole character goes.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut; // never inside a character
    return text.substr(0, cut);
}

Vec2 TextCache::measure(std::string_view text, int pixelSize, int wrapWidth) {
    text = bounded(text);
    wrapWidth = std::min(wrapWidth, kMaxPixels);
    TTF_Font* f = font(pixelSize);
    if (!f || text.empty()) return {};
    std::string s(text);
    // SDL_ttf breaks lines only in its wrapped calls. A wrap width of 0 there breaks at newlines
    // alone, so a text with '\n' takes that route even when no wrapping was asked for.
    bool multi = wrapWidth > 0 || s.find('\n') != std::string::npos;
    if (!multi) {
        int w = 0, h = 0;
        ttf().TTF_SizeUTF8(f, s.c_str(), &w, &h);
        return {static_cast<float>(w), static_cast<float>(h)};
    }
    // Wrapped layout is only known by rendering it; measuring is rare.
    SDL_Surface* surf = ttf().TTF_RenderUTF8_Blended_Wrapped(f, s.c_str(), SDL_Color{255, 255, 255, 255},
                                                             static_cast<Uint32>(std::max(wrapWidth, 0)));
    if (!surf) return {};
    Vec2 size{static_cast<float>(surf->w), static_cast<float>(surf->h)};
    SDL_FreeSurface(surf);
    return size;
}

// The returned pointer is into the cache and lasts until its entry is evicted by endFrame() or
// dropped by setFont() or releaseTextures(). Failures are not cached, so the next call tries
// again.
const TextTexture* TextCache::get(std::string_view text, int pixelSize, int wrapWidth, HAlign align) {
    if (text.empty()) return nullptr;
    // Keyed by what is drawn: a huge text costs its cut, not its length, every frame.
    const std::size_t fullSize = text.size();
    text = bounded(text);
    wrapWidth = std::min(wrapWidth, kMaxPixels);
    // Size 24 without wrapping gives "24:0:", the alignment's digit, ":" and the text. The text
    // comes last, so colons in it cannot blur the fields.
    std::string key;
    key.reserve(text.size() + 16);
    key.append(std::to_string(pixelSize)).push_back(':');
    key.append(std::to_string(wrapWidth)).push_back(':');
    key.push_back(static_cast<char>('0' + static_cast<int>(align)));
    key.push_back(':');
    key.append(text);
    if (auto it = entries_.find(key); it != entries_.end()) {
        // Splicing relinks the node without moving it, so the iterators in entries_ and pointers
        // handed out earlier stay valid.
        lru_.splice(lru_.begin(), lru_, it->second);
        it->second->lastUsed = frame_;
        return &it->second->tex;
    }

    TTF_Font* f = font(pixelSize);
    if (!f) return nullptr;
    std::string s(text);
    bool multi = wrapWidth > 0 || s.find('\n') != std::string::npos;
    if (!multi) {
        // A single line wider than a texture may be is cut where it stops fitting.
        int fits = 0, width = 0;
        if (ttf().TTF_MeasureUTF8(f, s.c_str(), kMaxPixels, &width, &fits) == 0) {
            // `fits` counts characters but resize() needs bytes, so each step takes a lead byte
            // and its continuation bytes: with 2 fitting in "aéb", `at` ends at 3.
            std::size_t at = 0;
            for (int chars = 0; at < s.size() && chars < fits; ++chars)
                for (++at; at < s.size() && (static_cast<unsigned char>(s[at]) & 0xC0) == 0x80;)
                    ++at;
            if (at < s.size()) s.resize(at);
        }
    }
    if (s.size() < fullSize)
        log::warning("A text too long to draw (" + std::to_string(fullSize) + " bytes or more) was cut to " +
                     std::to_string(s.size()) + ": \"" + s.substr(0, 40) + "...\"");
    const SDL_Color white{255, 255, 255, 255};
    SDL_Surface* surf = nullptr;
    if (multi) {
        // The alignment is a setting of the font, which other texts of this size share, so it is
        // set before each wrapped render.
        ttf().TTF_SetFontWrappedAlign(f, align == HAlign::Center  ? TTF_WRAPPED_ALIGN_CENTER
                                         : align == HAlign::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                                                  : TTF_WRAPPED_ALIGN_LEFT);
        surf = ttf().TTF_RenderUTF8_Blended_Wrapped(f, s.c_str(), white,
                                                    static_cast<Uint32>(std::max(wrapWidth, 0)));
    } else {
        surf = ttf().TTF_RenderUTF8_Blended(f, s.c_str(), white);
    }
    // The fixed format puts alpha in the top byte of each pixel, where the shift by 24 below finds
    // it.
    SDL_Surface* argb = surf ? SDL_ConvertSurfaceFormat(surf, SDL_PIXELFORMAT_ARGB8888, 0) : nullptr;
    if (surf) SDL_FreeSurface(surf);
    if (!argb) {
        if (!warnedRaster_) log::warning("Text \"" + s + "\" could not be rasterised: " + SDL_GetError());
        warnedRaster_ = true;
        return nullptr;
    }

    // Only the coverage is kept; the texture's swizzle reads it as white with alpha.
    // Text larger than a texture may be keeps its top left.
    const int rows = std::min(argb->h, kMaxPixels), cols = std::min(argb->w, kMaxPixels);
    // Rows are packed without gaps here, while the surface's may be padded, hence the stepping by
    // pitch.
    std::vector<std::uint8_t> alpha(static_cast<std::size_t>(cols) * rows);
    for (int y = 0; y < rows; ++y) {
        const auto* row = reinterpret_cast<const Uint32*>(static_cast<const std::uint8_t*>(argb->pixels) +
                                                          static_cast<std::ptrdiff_t>(argb->pitch) * y);
        for (int x = 0; x < cols; ++x)
            alpha[static_cast<std::size_t>(y) * cols + x] = static_cast<std::uint8_t>(row[x] >> 24);
    }
    TextTexture tex{0, cols, rows};
    SDL_FreeSurface(argb);

    gl::GenTextures(1, &tex.texture);
    gl::BindTexture(GL_TEXTURE_2D, tex.texture);
    // GL expects rows to start at multiples of 4 by default; a 13-byte row would be read as 16 and
    // skew the picture.
    gl::PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl::TexImage2D(GL_TEXTURE_2D, 0, GL_R8, tex.width, tex.height, 0, GL_RED, GL_UNSIGNED_BYTE, alpha.data());
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R, GL_ONE);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_G, GL_ONE);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, GL_ONE);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_RED);

    ++rasterisedThisFrame_;
    ++rasterisedTotal_;
    // The entry copies the key before the next line moves it into the map; drop() needs that copy
    // to find the map entry.
    lru_.push_front(Entry{key, tex, frame_});
    entries_.emplace(std::move(key), lru_.begin());
    return &lru_.front().tex;
}

void TextCache::drop(std::list<Entry>::iterator it) {
    if (it->tex.texture) gl::DeleteTextures(1, &it->tex.texture);
    // The key lives in the list node, so the map entry has to go first.
    entries_.erase(it->key);
    lru_.erase(it);
}

void TextCache::endFrame() {
    while (!lru_.empty()) {
        auto last = std::prev(lru_.end());
        // With a limit of 2, an entry last used in frame 10 survives the end of frame 12 and goes
        // at the end of 13. The last entry is the longest unused, so the loop can stop at the
        // first one it keeps. The count limit applies only here, so a frame may exceed it while
        // drawing.
        bool idle = frame_ - last->lastUsed > static_cast<std::uint64_t>(maxIdleFrames_);
        if (!idle && lru_.size() <= maxEntries_) break;
        drop(last);
    }
    ++frame_;
    rasterisedThisFrame_ = 0;
}

void TextCache::setLimits(int maxIdleFrames, std::size_t maxEntries) {
    // A limit of 0 still keeps what was used in the current frame; a negative one would become
    // huge in the unsigned comparison.
    maxIdleFrames_ = std::max(maxIdleFrames, 0);
    maxEntries_ = std::max<std::size_t>(maxEntries, 1);
}

void TextCache::releaseTextures() {
    // Without loaded GL functions there is nothing to call, so only the bookkeeping is emptied.
    if (gl::loaded())
        for (auto& e : lru_)
            if (e.tex.texture) gl::DeleteTextures(1, &e.tex.texture);
    lru_.clear();
    entries_.clear();
}

} // namespace eb
