#pragma once
// Linked shader programs kept on disk as the driver's own binaries, so a
// later start skips compiling and linking. A file that is missing, damaged,
// or made by another driver or from other sources is ignored and rebuilt.
// Needs a current GL context; without program binaries in the driver every
// call is a no-op.
#include <cstddef>
#include <filesystem>
#include <string>

namespace eb::shader_cache {

// Where the binaries live (a folder of their own); empty turns the cache off.
void setFolder(std::filesystem::path folder);
const std::filesystem::path& folder();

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
const Counts& counts();
void resetCounts();

// The file the cache keeps these sources in.
std::filesystem::path fileFor(const std::string& vertex, const std::string& fragment);

} // namespace eb::shader_cache
