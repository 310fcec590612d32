/*
 * Guards a folder with a non-blocking exclusive flock on a file in it. Both ways of acquiring go
 * through take(), which keeps the descriptor in fd_ while the lock is held; release() closes it.
 * The process id in the file serves only the message for a refused process.
 */
#include "platform/core/data_folder_lock.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace eb {

namespace {

// The holder writes its process id into the file, for the message of the next one.
std::string holderOf(int fd) {
    char text[32] = {};
    ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    std::string pid(text, n > 0 ? static_cast<std::size_t>(n) : 0);
    while (!pid.empty() && (pid.back() == '\n' || pid.back() == ' '))
        pid.pop_back();
    // Anything but plain digits, an empty file included, leaves the process out of the message.
    return pid.find_first_not_of("0123456789") == std::string::npos && !pid.empty() ? " (process " + pid + ")"
                                                                                    : "";
}

} // namespace

DataFolderLock::Result DataFolderLock::take(const std::filesystem::path& folder, bool create,
                                            std::string& why) {
    // A lock held through another descriptor would conflict even within this process, so the old
    // one goes first.
    release();
    const auto file = folder / kFileName;
    // O_CLOEXEC keeps a program started by this process from inheriting the descriptor and with it
    // the lock.
    int fd = ::open(file.c_str(), (create ? O_RDWR | O_CREAT : O_RDONLY) | O_CLOEXEC, 0644);
    if (fd < 0) {
        // Held is returned, but fd_ stays -1, so held() is false.
        if (!create && errno == ENOENT) return Result::Held;
        why = "cannot open the lock file " + file.string() + ": " + std::strerror(errno);
        return Result::Failed;
    }
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        const bool busy = errno == EWOULDBLOCK;
        why = busy ? "a running Emberball" + holderOf(fd) + " is using the data folder " + folder.string() +
                         "; only one game at a time may use it"
                   : "cannot lock " + file.string() + ": " + std::strerror(errno);
        ::close(fd);
        return busy ? Result::Busy : Result::Failed;
    }
    // Only a hint for the next one's message: the lock itself is what counts.
    const std::string pid = std::to_string(::getpid()) + "\n";
    // Emptied first, or "987" written over "12345" would leave a stray 5 behind.
    const bool noted = create && ::ftruncate(fd, 0) == 0 && ::pwrite(fd, pid.data(), pid.size(), 0) > 0;
    static_cast<void>(noted);
    fd_ = fd;
    return Result::Held;
}

DataFolderLock::Result DataFolderLock::acquire(const std::filesystem::path& folder, std::string& why) {
    return take(folder, true, why);
}

DataFolderLock::Result DataFolderLock::acquireIfUsed(const std::filesystem::path& folder, std::string& why) {
    return take(folder, false, why);
}

void DataFolderLock::release() {
    if (fd_ < 0) return;
    ::close(fd_); // closing the only descriptor drops the lock
    fd_ = -1;
}

} // namespace eb
