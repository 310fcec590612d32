/*
 * Saves linked GL programs to disk and brings them back on a later start. A caller first tries
 * load; when it returns 0, the caller links the program itself and hands it to store, which only
 * queues the bytes until writePending puts them on disk. The file name comes from a hash of both
 * sources, and a header in front of the driver's bytes lets load turn down anything stale. Both
 * load and store go through usable first, which also fills in the driver_ hash they compare or
 * write.
 */
#include "platform/render/shader_cache.hpp"

#include "platform/core/files.hpp"
#include "platform/core/log.hpp"
#include "platform/render/gl.hpp"

#include <cstdint>
#include <cstring>
#include <vector>

namespace eb {

namespace {

constexpr char kMagic[8] = {'E', 'B', 'S', 'H', 'A', 'D', 'E', 'R'};
// Raise this when Header or a hash changes, as load rejects files with another number.
constexpr std::uint32_t kLayout = 1;
constexpr std::uintmax_t kLimit = 16u << 20;

// What comes before the driver's bytes in a cache file.
struct Header {
    // The struct is copied to and from the file as raw memory, so field order and sizes are the
    // format: 8 + 4 + 4 + 4 * 8 = 48 bytes, with no padding.
    char magic[8];
    std::uint32_t layout;
    std::uint32_t format; // the driver's binary format
    std::uint64_t driver; // hash of the driver's identity
    std::uint64_t sources;
    std::uint64_t payload; // hash of the bytes that follow
    std::uint64_t size;
};

// FNV-1a, 64 bits. Passing an earlier result as h continues that hash, as if both pieces were one
// run of bytes.
std::uint64_t fnv(const void* data, std::size_t size, std::uint64_t h = 14695981039346656037ull) {
    const auto* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i)
        h = (h ^ p[i]) * 1099511628211ull;
    return h;
}
std::uint64_t fnv(const std::string& s, std::uint64_t h = 14695981039346656037ull) {
    return fnv(s.data(), s.size(), h);
}

std::uint64_t sourcesHash(const std::string& vertex, const std::string& fragment) {
    // The separator keeps "ab"+"c" and "a"+"bc" apart.
    return fnv(fragment, fnv(std::string(1, '\0'), fnv(vertex)));
}

const char* glString(GLenum name) {
    const auto* s = reinterpret_cast<const char*>(gl::GetString(name));
    return s ? s : "";
}

} // namespace

bool ShaderCache::usable() {
    if (folder_.empty() || !gl::loaded()) return false;
    if (probed_) return usable_;
    probed_ = true;
    // Stays 0 when the query fails, which leaves the cache off.
    GLint formats = 0;
    gl::GetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &formats);
    gl::GetError(); // an old driver may not know the query
    usable_ = formats > 0 && gl::GetProgramBinary && gl::ProgramBinary;
    std::string identity = std::string(glString(GL_VENDOR)) + '\n' + glString(GL_RENDERER) + '\n' +
                           glString(GL_VERSION) + '\n' + glString(GL_SHADING_LANGUAGE_VERSION);
    driver_ = fnv(identity);
    return usable_;
}

ShaderCache::ShaderCache(std::filesystem::path folder) : folder_(std::move(folder)) {}

// Clearing probed_ makes the next usable call ask the driver again. Binaries already queued keep
// the full path they were stored with.
void ShaderCache::setFolder(std::filesystem::path folder) {
    folder_ = std::move(folder);
    probed_ = false;
}

std::filesystem::path ShaderCache::fileFor(const std::string& vertex, const std::string& fragment) const {
    char name[32];
    std::snprintf(name, sizeof name, "%016llx.bin",
                  static_cast<unsigned long long>(sourcesHash(vertex, fragment)));
    return folder_ / name;
}

// A missing file counts as a miss; a file that fails the checks or that the driver refuses counts
// as rejected. The caller owns the returned program.
unsigned ShaderCache::load(const std::string& vertex, const std::string& fragment) {
    if (!usable()) return 0;
    auto bytes = readFile(fileFor(vertex, fragment), kLimit);
    if (!bytes) {
        ++counts_.misses;
        return 0;
    }
    Header h{};
    bool valid = bytes->size() >= sizeof h;
    if (valid) std::memcpy(&h, bytes->data(), sizeof h);
    const char* payload = bytes->data() + sizeof h;
    // Order matters: the size is matched against the bytes really read before the hash walks the
    // payload. The 0x7fffffff bound keeps the cast to GLsizei positive.
    valid = valid && std::memcmp(h.magic, kMagic, sizeof kMagic) == 0 && h.layout == kLayout &&
            h.driver == driver_ && h.sources == sourcesHash(vertex, fragment) &&
            h.size == bytes->size() - sizeof h && h.size <= 0x7fffffff &&
            fnv(payload, static_cast<std::size_t>(h.size)) == h.payload;
    GLuint program = 0;
    if (valid) {
        program = gl::CreateProgram();
        gl::ProgramBinary(program, h.format, payload, static_cast<GLsizei>(h.size));
        GLint ok = 0;
        gl::GetProgramiv(program, GL_LINK_STATUS, &ok);
        // A driver may refuse a binary it made itself (after an update, say).
        if (gl::GetError() != GL_NO_ERROR || !ok) {
            gl::DeleteProgram(program);
            program = 0;
        }
    }
    if (!program) {
        ++counts_.rejected;
        return 0;
    }
    ++counts_.hits;
    return program;
}

void ShaderCache::store(unsigned program, const std::string& vertex, const std::string& fragment) {
    if (!program || !usable()) return;
    GLint size = 0;
    gl::GetProgramiv(program, GL_PROGRAM_BINARY_LENGTH, &size);
    if (size <= 0) return;
    std::string bytes(sizeof(Header) + static_cast<std::size_t>(size), '\0');
    GLsizei got = 0;
    GLenum format = 0;
    gl::GetProgramBinary(program, size, &got, &format, bytes.data() + sizeof(Header));
    if (gl::GetError() != GL_NO_ERROR || got <= 0) return;
    // The driver may write fewer bytes than it announced, so the tail is cut before size and hash
    // are taken.
    bytes.resize(sizeof(Header) + static_cast<std::size_t>(got));
    Header h{};
    std::memcpy(h.magic, kMagic, sizeof kMagic);
    h.layout = kLayout;
    h.format = format;
    h.driver = driver_;
    h.sources = sourcesHash(vertex, fragment);
    h.size = static_cast<std::uint64_t>(got);
    h.payload = fnv(bytes.data() + sizeof h, static_cast<std::size_t>(h.size));
    std::memcpy(bytes.data(), &h, sizeof h);
    pending_.push_back({fileFor(vertex, fragment), std::move(bytes)});
}

void ShaderCache::writePending() {
    for (const Pending& p : pending_) {
        // Written whole or not at all; a cache that cannot be written only costs the next start.
        if (std::string err; !writeFileAtomic(p.file, p.bytes, &err))
            log::warning("Shader cache not written: " + err);
        else
            ++counts_.written;
    }
    // Failed writes are dropped too, and are not tried again unless the program is stored anew.
    pending_.clear();
}

} // namespace eb
