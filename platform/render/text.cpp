/*
 * Turns strings into GL textures and keeps them for reuse across frames. A request is cut to a
 * drawable size, looked up by a key of its text and layout, and rasterised with a face of the
 * right pixel size only when absent. The lru_ list owns the entries, newest use first, and
 * entries_ maps each key to its list node, so the two must change together. endFrame moves the
 * frame counter on and evicts from the old end, so it belongs after the frame's drawing.
 */
#include "platform/render/text.hpp"

#include "platform/core/files.hpp"
#include "platform/core/log.hpp"
#include "platform/render/font.hpp"
#include "platform/render/gl.hpp"

#include <algorithm>

namespace eb {

TextCache::TextCache(const std::filesystem::path& fontFile) {
    std::string why;
    if (font::start(why))
        ttfInit_ = true;
    else
        log::error("Text rendering could not start: " + why);
    if (!fontFile.empty()) setFont(fontFile);
}

// Faces are closed before the font library is stopped, and it is stopped only if it started.
TextCache::~TextCache() {
    releaseTextures();
    for (auto& [size, f] : fonts_)
        font::close(f);
    if (ttfInit_) font::stop();
}

// The search ends at the first regular file, even when setFont then fails to read it.
void TextCache::setFirstFont(const std::vector<std::filesystem::path>& fontFiles) {
    std::error_code ec;
    for (const auto& font : fontFiles)
        if (std::filesystem::is_regular_file(font, ec)) {
            setFont(font);
            break;
        }
    if (!hasFont()) log::warning("No font found; text will not be drawn");
}

// Faces were opened from fontBytes_, so they are closed before those bytes change, and textures
// drawn with the old font go too. True means only that the file was read; face finds out whether
// it can be opened as a font.
bool TextCache::setFont(const std::filesystem::path& fontFile) {
    for (auto& [size, f] : fonts_)
        font::close(f);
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

font::Face* TextCache::face(int pixelSize) {
    if (fontBytes_.empty() || !ttfInit_) return nullptr;
    pixelSize = std::clamp(pixelSize, 4, 512);
    if (auto it = fonts_.find(pixelSize); it != fonts_.end()) return it->second;
    std::string why;
    font::Face* f = font::open(fontBytes_, pixelSize, why);
    if (!f) {
        log::warning("Font " + fontFile_.string() + " could not be opened at size " +
                     std::to_string(pixelSize) + ": " + why);
        // Without its bytes the font is not tried again, so the warning does not repeat on every
        // call. Texts already cached are still served, as get looks them up before asking for a
        // face.
        fontBytes_.clear();
        return nullptr;
    }
    fonts_.emplace(pixelSize, f);
    return f;
}

// UTF-8 continuation bytes have 10 as their top bits. If a three-byte character starts at
// kMaxBytes - 1, the cut falls on its second byte and steps back one, dropping the character
// whole.
std::string_view TextCache::bounded(std::string_view text) {
    if (text.size() <= kMaxBytes) return text;
    std::size_t cut = kMaxBytes;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut; // never inside a character
    return text.substr(0, cut);
}

Vec2 TextCache::measure(std::string_view text, int pixelSize, int wrapWidth) {
    text = bounded(text);
    wrapWidth = std::min(wrapWidth, kMaxPixels);
    font::Face* f = face(pixelSize);
    if (!f || text.empty()) return {};
    return font::measure(*f, std::string(text), wrapWidth);
}

// The result points into a list node, so it lasts until that entry is dropped; don't keep it past
// endFrame or setFont.
const TextTexture* TextCache::get(std::string_view text, int pixelSize, int wrapWidth, HAlign align) {
    if (text.empty()) return nullptr;
    // Keyed by what is drawn: a huge text costs its cut, not its length, every frame.
    const std::size_t fullSize = text.size();
    text = bounded(text);
    wrapWidth = std::min(wrapWidth, kMaxPixels);
    std::string key;
    key.reserve(text.size() + 16);
    key.append(std::to_string(pixelSize)).push_back(':');
    key.append(std::to_string(wrapWidth)).push_back(':');
    key.push_back(static_cast<char>('0' + static_cast<int>(align)));
    key.push_back(':');
    key.append(text);
    if (auto it = entries_.find(key); it != entries_.end()) {
        // Splicing relinks the node without moving it, so the iterator held in entries_ stays
        // good.
        lru_.splice(lru_.begin(), lru_, it->second);
        it->second->lastUsed = frame_;
        return &it->second->tex;
    }

    font::Face* f = face(pixelSize);
    if (!f) return nullptr;
    std::string s(text);
    // A single line wider than a texture may be is cut where it stops fitting.
    if (wrapWidth <= 0 && s.find('\n') == std::string::npos) s.resize(font::fitting(*f, s, kMaxPixels));
    if (s.size() < fullSize)
        log::warning("A text too long to draw (" + std::to_string(fullSize) + " bytes or more) was cut to " +
                     std::to_string(s.size()) + ": \"" + s.substr(0, 40) + "...\"");
    font::Coverage coverage;
    std::string why;
    if (!font::rasterise(*f, s, wrapWidth, align, kMaxPixels, coverage, why)) {
        if (!warnedRaster_) log::warning("Text \"" + s + "\" could not be rasterised: " + why);
        warnedRaster_ = true;
        return nullptr;
    }
    // Text larger than a texture may be keeps its top left.
    TextTexture tex{0, coverage.width, coverage.height};
    const std::vector<std::uint8_t>& alpha = coverage.alpha;

    gl::GenTextures(1, &tex.texture);
    gl::BindTexture(GL_TEXTURE_2D, tex.texture);
    // Rows are packed one byte per pixel. Under the default alignment of 4, a row 5 wide would be
    // read as 8 bytes.
    gl::PixelStorei(GL_UNPACK_ALIGNMENT, 1);
#ifdef __EMSCRIPTEN__
    // WebGL has no swizzle: white luminance beside the coverage, as GLES takes it.
    constexpr GLenum kLuminanceAlpha = 0x190A;
    std::vector<std::uint8_t> white(alpha.size() * 2, 255);
    for (std::size_t i = 0; i < alpha.size(); ++i)
        white[2 * i + 1] = alpha[i];
    gl::TexImage2D(GL_TEXTURE_2D, 0, kLuminanceAlpha, tex.width, tex.height, 0, kLuminanceAlpha,
                   GL_UNSIGNED_BYTE, white.data());
#else
    gl::TexImage2D(GL_TEXTURE_2D, 0, GL_R8, tex.width, tex.height, 0, GL_RED, GL_UNSIGNED_BYTE, alpha.data());
    // Sampling gives (1, 1, 1, coverage), so the UI shader can tint text by multiplying with its
    // colour.
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_R, GL_ONE);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_G, GL_ONE);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_B, GL_ONE);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_A, GL_RED);
#endif
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);

    ++rasterisedThisFrame_;
    ++rasterisedTotal_;
    lru_.push_front(Entry{key, tex, frame_});
    entries_.emplace(std::move(key), lru_.begin());
    return &lru_.front().tex;
}

void TextCache::drop(std::list<Entry>::iterator it) {
    if (it->tex.texture) gl::DeleteTextures(1, &it->tex.texture);
    // The map goes first, since the key lives in the node erased next.
    entries_.erase(it->key);
    lru_.erase(it);
}

void TextCache::endFrame() {
    while (!lru_.empty()) {
        auto last = std::prev(lru_.end());
        // With a limit of 2, an entry last used in frame 5 survives the end of frame 7 and goes at
        // the end of frame 8. Entries nearer the front were used no earlier, so the loop can stop
        // at the first one it keeps.
        bool idle = frame_ - last->lastUsed > static_cast<std::uint64_t>(maxIdleFrames_);
        if (!idle && lru_.size() <= maxEntries_) break;
        drop(last);
    }
    ++frame_;
    rasterisedThisFrame_ = 0;
}

void TextCache::setLimits(int maxIdleFrames, std::size_t maxEntries) {
    // A negative limit would turn huge in endFrame's unsigned cast, and nothing would count as
    // idle.
    maxIdleFrames_ = std::max(maxIdleFrames, 0);
    maxEntries_ = std::max<std::size_t>(maxEntries, 1);
}

void TextCache::releaseTextures() {
    if (gl::loaded())
        for (auto& e : lru_)
            if (e.tex.texture) gl::DeleteTextures(1, &e.tex.texture);
    lru_.clear();
    entries_.clear();
}

} // namespace eb
