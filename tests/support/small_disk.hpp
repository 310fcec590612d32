#pragma once
// A small tmpfs mounted over a test's folder, to see what writers do when the
// disk is full. Mounting needs root (or CAP_SYS_ADMIN); where it cannot be
// done, ok() is false and why() says so, for GTEST_SKIP.
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/mount.h>
#include <system_error>

namespace ebtest {

class SmallDisk {
public:
    // Mounts `bytes` of tmpfs at `at` (made if missing; what it held is hidden while mounted).
    explicit SmallDisk(std::filesystem::path at, std::size_t bytes = 64 << 10) : at_(std::move(at)) {
        std::error_code ec;
        std::filesystem::create_directories(at_, ec);
        const std::string size = "size=" + std::to_string(bytes);
        if (::mount("tmpfs", at_.c_str(), "tmpfs", 0, size.c_str()) == 0)
            mounted_ = true;
        else
            why_ = "cannot mount a tmpfs for a full disk (" + std::string(std::strerror(errno)) +
                   "); needs root or CAP_SYS_ADMIN";
    }
    ~SmallDisk() {
        if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool ok() const { return mounted_; }
    const std::string& why() const { return why_; }
    const std::filesystem::path& path() const { return at_; }

    // Takes every free byte, so the next write of anything fails with ENOSPC.
    void fill() {
        std::ofstream f(at_ / ".filler", std::ios::binary | std::ios::app);
        const std::string block(4096, 'x');
        while (f.write(block.data(), static_cast<std::streamsize>(block.size())) && f.flush()) {
        }
        // The last partial block: byte by byte until nothing fits.
        f.clear();
        while (f.put('x') && f.flush()) {
        }
    }
    // Gives the space back.
    void free() {
        std::error_code ec;
        std::filesystem::remove(at_ / ".filler", ec);
    }

private:
    std::filesystem::path at_;
    bool mounted_ = false;
    std::string why_;
};

} // namespace ebtest
