/*
 * Loads pictures by path below a root folder, and reads a PNG's or JPEG's size straight from its
 * header bytes. PictureStore resolves a path to a file, decodes it on the caller's thread and
 * keeps the outcome, misses included, so a path is not tried again until the cache is emptied. A
 * second route runs the same decoding on a worker thread and hands back a handle to poll or wait
 * on. Failure travels as an empty picture or false, with the reason in `why`.
 */
#include "platform/ui/picture.hpp"

#include "platform/core/files.hpp"
#include "platform/core/log.hpp"
#include "platform/scene/resources.hpp"

#include <chrono>
#include <cstring>
#include <future>
#include <vector>

namespace eb {

PictureStore::PictureStore(std::filesystem::path root) : root_(std::move(root)) {}

// Entries are keyed by path alone, so they go with the old root; otherwise a picture or a miss
// from there would answer for a file below the new one.
void PictureStore::setRoot(std::filesystem::path root) {
    root_ = std::move(root);
    cache_.clear();
    warned_.clear();
}

bool pictureSize(std::string_view b, int& width, int& height, std::string& why) {
    auto byte = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(b[i])); };
    auto be16 = [&](std::size_t i) { return byte(i) << 8 | byte(i + 1); };
    auto be32 = [&](std::size_t i) { return be16(i) << 16 | be16(i + 2); };
    if (b.size() >= 8 && b.substr(0, 8) == std::string_view("\x89PNG\r\n\x1a\n", 8)) {
        // The first chunk is always IHDR: width and height, four bytes each.
        if (b.size() < 24 || b.substr(12, 4) != "IHDR") {
            why = "the PNG has no header";
            return false;
        }
        // The signature takes 8 bytes, the chunk's length and type 4 each, so the width starts at
        // byte 16 and the height at 20.
        std::uint32_t w = be32(16), h = be32(20);
        // Anything above 0x7fffffff would not fit the int results.
        if (w == 0 || h == 0 || w > 0x7fffffffu || h > 0x7fffffffu) {
            why = "the PNG's header gives a size of " + std::to_string(w) + "x" + std::to_string(h);
            return false;
        }
        width = static_cast<int>(w);
        height = static_cast<int>(h);
        return true;
    }
    if (b.size() >= 3 && byte(0) == 0xFF && byte(1) == 0xD8) {
        // Segments up to the first start of frame, which holds the size.
        for (std::size_t at = 2; at + 4 <= b.size();) {
            if (byte(at) != 0xFF) break;
            std::uint32_t marker = byte(at + 1);
            if (marker == 0xFF) {
                ++at; // fill byte
                continue;
            }
            // These markers stand alone, with no length field after them.
            if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
                at += 2;
                continue;
            }
            std::size_t length = be16(at + 2);
            // C4, C8 and CC lie within the frame range but do not start a frame; C4, for one,
            // holds Huffman tables.
            bool frame =
                marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
            if (frame) {
                // The length counts its own 2 bytes, 1 of precision and 2 each for height and
                // width, hence at least 7; with the marker's 2 bytes the fields end at `at` + 9.
                if (length < 7 || at + 9 > b.size()) break;
                height = static_cast<int>(be16(at + 5));
                width = static_cast<int>(be16(at + 7));
                if (width == 0 || height == 0) {
                    why = "the JPEG gives no size in its header";
                    return false;
                }
                return true;
            }
            if (marker == 0xD9 || marker == 0xDA || length < 2) break; // no frame before the image data
            // The length includes itself but not the marker: a segment at 2 with length 16 is
            // followed by one at 20.
            at += 2 + length;
        }
        why = "the JPEG's header is damaged";
        return false;
    }
    why = "neither a PNG nor a JPEG picture";
    return false;
}

// Read whole, so that a file's header is checked as a creative's is; the
// backend decodes the bytes.
Picture decodePicture(const std::filesystem::path& file, const std::string& name, std::string& why) {
    auto bytes = readFile(file, fileLimit::kPicture, &why);
    return bytes ? decodePictureBytes(*bytes, name, why) : nullptr;
}

bool pictureFits(std::string_view bytes, std::string& why, int largest) {
    int w = 0, h = 0;
    if (!pictureSize(bytes, w, h, why)) return false;
    if (w <= largest && h <= largest) return true;
    why = "picture of " + std::to_string(w) + "x" + std::to_string(h) + " is larger than " +
          std::to_string(largest) + "x" + std::to_string(largest);
    return false;
}

Picture PictureStore::load(std::string_view path) {
    std::string key(path);
    if (auto it = cache_.find(key); it != cache_.end()) return it->second;

    // Misses are remembered too, so a widget asking every frame costs no disk look-up.
    auto warnOnce = [&](const std::string& text) {
        // clear() leaves warned_ alone, so a path that fails again after it is retried without a
        // second warning.
        if (warned_.insert(key).second) log::warning(text);
        cache_.emplace(key, nullptr);
        return Picture{};
    };
    std::string why;
    auto file = resolveResource(root_, key, {".png"}, why);
    if (!file) return warnOnce("Picture \"" + key + "\" " + why);

    Picture p = decodePicture(*file, key, why);
    if (!p) return warnOnce("Picture \"" + key + "\" could not be read from " + file->string() + ": " + why);
    cache_.emplace(std::move(key), p);
    return p;
}

PendingPicture decodePictureLater(std::filesystem::path file, std::string name) {
    PendingPicture pending;
    // The async policy matters: a deferred task would never report ready to a zero wait. The
    // worker owns its copies of both arguments, and dropping the last handle waits for it to
    // finish.
    pending.result_ = std::async(std::launch::async, [file = std::move(file), name = std::move(name)] {
                          PendingPicture::Result r;
                          r.picture = decodePicture(file, name, r.why);
                          return r;
                      }).share();
    return pending;
}

bool PendingPicture::ready() const {
    return valid() && result_.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

Picture PendingPicture::get(std::string& why) const {
    if (!valid()) {
        why = "nothing is being decoded";
        return nullptr;
    }
    // A shared future can be read repeatedly, so get() may be called again; `why` is left
    // untouched on success.
    const Result& r = result_.get();
    if (!r.picture) why = r.why;
    return r.picture;
}

} // namespace eb
