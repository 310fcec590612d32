/*
 * Reads whole files up to a size limit and replaces files so that other processes see either the
 * old contents or the complete new ones. writeFileAtomic fills a temporary file beside the target,
 * flushes it and renames it into place, then calls the process-wide hook. readFile enforces its
 * limit while reading, and checkFileSize judges a file without opening it for reading. Failures
 * come back as a return value with a reason in words.
 */
#include "platform/core/files.hpp"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace eb {

namespace {
// Null means no hook. Atomic, so it can be set while another thread is writing a file.
std::atomic<DurableWriteHook> durableHook{nullptr};
} // namespace

void setDurableWriteHook(DurableWriteHook hook) {
    durableHook.store(hook);
}

void noteDurableWrite() {
    // Loaded once into a local, so the hook cannot become null between the test and the call.
    if (DurableWriteHook hook = durableHook.load()) hook();
}

bool replaceableFile(const std::filesystem::path& path, std::string* why) {
    // A path that stat cannot reach counts as replaceable, which is what lets a new file be
    // created.
    struct stat st {};
    // Followed through symlinks: a link to /dev/null is a device too.
    if (::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return true;
    if (why)
        *why = path.string() +
               (S_ISDIR(st.st_mode) ? ": is a folder, not a file"
                                    : ": is not a regular file (a device or a pipe)") +
               "; it was left as it is";
    return false;
}

bool writeFileAtomic(const std::filesystem::path& path, const void* data, std::size_t size,
                     std::string* why) {
    auto fail = [&](std::string reason) {
        if (why) *why = std::move(reason);
        return false;
    };
    // Renaming over a device or a folder would replace it (as root, /dev/null for everyone).
    if (std::string reason; !replaceableFile(path, &reason)) return fail(std::move(reason));
    struct stat old {};
    // Keeps the old file's permission bits, including setuid, setgid and sticky. A new file gets
    // 0644 whatever the umask, since fchmod ignores it.
    const mode_t mode = ::stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644;
    std::error_code ec;
    // An error here is not reported at once; without the folder, making the temporary file fails
    // and gives the reason.
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
    // A name of its own for each write, so two writers never share (and tear) one temporary file.
    std::string tmp = path.string() + ".tmp-XXXXXX";
    // Fills in the X's in place, so tmp holds the real name from here on. It sits beside the
    // target because rename cannot cross file systems.
    int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0)
        return fail("cannot create a temporary file beside " + path.string() + ": " + std::strerror(errno));
    // Takes the error number as an argument because close and unlink may overwrite errno. An fd of
    // -1 means the file is already closed.
    auto discard = [&](const char* what, int err) {
        std::string reason = std::string(what) + " " + tmp + ": " + std::strerror(err);
        if (fd >= 0) ::close(fd);
        ::unlink(tmp.c_str());
        return fail(std::move(reason));
    };
    // mkstemp makes the file private; a replaced file keeps its own permissions.
    if (::fchmod(fd, mode) != 0) return discard("cannot set the permissions of", errno);
    const char* p = static_cast<const char*>(data);
    std::size_t left = size;
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return discard("cannot write", errno);
        }
        // write may accept fewer bytes than asked, so the loop goes on from where it stopped. A
        // size of 0 skips it and leaves an empty file.
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    // Close even when fsync fails, so a failing disk does not leak descriptors.
    const bool synced = ::fsync(fd) == 0;
    const int syncErrno = errno;
    const bool closed = ::close(fd) == 0;
    const int closeErrno = errno;
    fd = -1;
    // The data must reach the disk before the rename, or a crash could leave the target's name on
    // an incomplete file.
    if (!synced || !closed) return discard("cannot flush", synced ? closeErrno : syncErrno);
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::string err = "cannot replace " + path.string() + ": " + std::strerror(errno);
        ::unlink(tmp.c_str());
        return fail(std::move(err));
    }
    // Make the rename itself durable.
    if (path.has_parent_path()) {
        // Failures here are not reported, because the new file is already in place.
        int dfd = ::open(path.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dfd >= 0) {
            ::fsync(dfd);
            ::close(dfd);
        }
    }
    noteDurableWrite();
    return true;
}

namespace {
std::string sizeText(std::uintmax_t bytes) {
    // Rounds nothing: 2097152 gives "2 MiB" and 65536 gives "64 KiB", but 1536 stays "1536 bytes".
    if (bytes >= (1u << 20) && bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
    if (bytes >= 1024 && bytes % 1024 == 0) return std::to_string(bytes >> 10) + " KiB";
    return std::to_string(bytes) + " bytes";
}
} // namespace

std::optional<std::string> readFile(const std::filesystem::path& path, std::uintmax_t limit,
                                    std::string* error) {
    auto fail = [&](const std::string& why) -> std::optional<std::string> {
        if (error) *error = path.string() + ": " + why;
        return std::nullopt;
    };
    std::error_code ec;
    // Opening a folder for reading can succeed and fail only at the first read, so it is caught
    // here with a clearer reason.
    if (std::filesystem::is_directory(path, ec)) return fail("is a folder, not a file");
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return fail(std::string("cannot be opened: ") + std::strerror(errno));
    std::string bytes;
    // Sized once for a regular file, not grown chunk by chunk.
    struct stat st {};
    // The size is only a hint for reserving memory; the loop below still enforces the limit if the
    // file grows meanwhile.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<std::uintmax_t>(st.st_size) <= limit)
        bytes.reserve(static_cast<std::size_t>(st.st_size));
    // Devices and pipes report no size: read in chunks and stop one past the limit.
    char chunk[1 << 16];
    for (;;) {
        ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            int readErrno = errno;
            ::close(fd);
            return fail(std::string("cannot be read: ") + std::strerror(readErrno));
        }
        if (n == 0) break;
        // Tested before appending, so the string never passes the limit; a file of exactly the
        // limit is accepted.
        if (bytes.size() + static_cast<std::size_t>(n) > limit) {
            ::close(fd);
            return fail("is larger than " + sizeText(limit) + ", the most such a file may hold");
        }
        bytes.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fd);
    // An empty file gives an empty string, which is distinct from the nullopt of a failure.
    return bytes;
}

bool checkFileSize(const std::filesystem::path& path, std::uintmax_t limit, std::string& error) {
    auto fail = [&](std::string why) {
        error = path.string() + ": " + std::move(why);
        return false;
    };
    std::error_code ec;
    auto status = std::filesystem::status(path, ec);
    if (ec) return fail("cannot be opened: " + ec.message());
    if (std::filesystem::is_directory(status)) return fail("is a folder, not a file");
    // Stricter than readFile, which accepts devices and pipes: these have no size to compare with
    // the limit.
    if (!std::filesystem::is_regular_file(status)) return fail("is not a regular file");
    auto size = std::filesystem::file_size(path, ec);
    if (ec) return fail("cannot be read: " + ec.message());
    if (size > limit) return fail("is larger than " + sizeText(limit) + ", the most such a file may hold");
    return true;
}

} // namespace eb
