#pragma once
// Linked shader programs kept on disk as the driver's own binaries, so a
// later start skips compiling and linking. A file that is missing, damaged,
// or made by another driver or from other sources is ignored and rebuilt.
// Needs a current GL context; without program binaries in the driver every
// call is a no-op.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace eb {

class ShaderCache {
public:
    // Where the binaries live (a folder of their own); empty turns the cache off.
    explicit ShaderCache(std::filesystem::path folder = {});
    void setFolder(std::filesystem::path folder);
    const std::filesystem::path& folder() const { return folder_; }

    // The linked program for these stage sources, or 0 when the cache has none
    // the driver accepts.
    unsigned load(const std::string& vertex, const std::string& fragment);
    // Keeps a just-linked program's binary, to be written by writePending.
    void store(unsigned program, const std::string& vertex, const std::string& fragment);
    // Writes the binaries stored since the last call: done after the first frame,
    // so a first start does not wait for the disk.
    void writePending();

    struct Counts {
        int hits = 0, misses = 0, rejected = 0, written = 0;
    };
    const Counts& counts() const { return counts_; }
    void resetCounts() { counts_ = {}; }

    // The file the cache keeps these sources in.
    std::filesystem::path fileFor(const std::string& vertex, const std::string& fragment) const;

private:
    // Whether this context hands out program binaries; worked out once (a
    // renderer has one driver).
    bool usable();

    struct Pending {
        std::filesystem::path file;
        std::string bytes;
    };
    std::filesystem::path folder_;
    bool probed_ = false, usable_ = false;
    std::uint64_t driver_ = 0;
    std::vector<Pending> pending_;
    Counts counts_;
};

} // namespace eb
