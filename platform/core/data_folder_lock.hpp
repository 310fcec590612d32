#pragma once
// One game per data folder. Two games on one folder each write their whole
// copy of the preferences and the save file, and the later one wins: progress
// and purchases of the other are lost. The lock is a kernel lock on a file in
// the folder, so it goes with the process however that ends (kill -9 too)
// and never has to be cleaned up.
#include <filesystem>
#include <string>

namespace eb {

class DataFolderLock {
public:
    static constexpr const char* kFileName = "emberball.lock";

    DataFolderLock() = default;
    ~DataFolderLock() { release(); }
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

    enum class Result {
        Held,   // this process holds the folder
        Busy,   // another process holds it; `why` names that process
        Failed, // the lock file cannot be made or locked (a folder that cannot be written)
    };
    // Takes the folder's lock for this process, making the lock file when missing.
    Result acquire(const std::filesystem::path& folder, std::string& why);
    // The same for a folder that a game may be using, without leaving a lock
    // file behind where no game ever ran: a folder without one is free (and
    // nothing is held).
    Result acquireIfUsed(const std::filesystem::path& folder, std::string& why);
    void release();
    bool held() const { return fd_ >= 0; }

private:
    Result take(const std::filesystem::path& folder, bool create, std::string& why);
    int fd_ = -1;
};

} // namespace eb
