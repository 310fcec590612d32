#include "platform/core/data_folder_lock.hpp"
#include "platform/core/files.hpp"
#include "tests/support/small_disk.hpp"
#include "tests/support/temp_dir.hpp"

#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Whatever a folder holds besides `except`: a write leaves no temporary files behind.
std::vector<std::string> othersIn(const fs::path& dir, const std::string& except) {
    std::vector<std::string> names;
    for (auto& e : fs::directory_iterator(dir))
        if (e.path().filename() != except) names.push_back(e.path().filename().string());
    return names;
}

TEST(Files, AtomicWriteReplacesAndLeavesNoTemporary) {
    ebtest::TempDir tmp("files");
    const fs::path& dir = tmp.path();
    fs::path file = dir / "sub" / "data.bin";
    ASSERT_TRUE(eb::writeFileAtomic(file, std::string("first")));
    fs::permissions(file, fs::perms(0640));
    ASSERT_TRUE(eb::writeFileAtomic(file, std::string("second")));
    EXPECT_EQ(eb::readFile(file).value(), "second");
    EXPECT_EQ(othersIn(dir / "sub", "data.bin"), std::vector<std::string>{});
    // A replaced file keeps its permissions; the temporary file's private ones do not leak.
    EXPECT_EQ(fs::status(file).permissions(), fs::perms(0640));
}

TEST(Files, FailedWriteOnAFullDiskKeepsOldFileAndCleansUp) {
    ebtest::TempDir tmp("files_full");
    ebtest::SmallDisk disk(tmp / "disk");
    if (!disk.ok()) GTEST_SKIP() << disk.why();
    fs::path file = disk.path() / "data.bin";
    ASSERT_TRUE(eb::writeFileAtomic(file, std::string("old")));
    disk.fill();
    std::string why;
    EXPECT_FALSE(eb::writeFileAtomic(file, std::string(20000, 'n'), &why));
    EXPECT_NE(why.find("No space left on device"), std::string::npos) << why;
    EXPECT_EQ(eb::readFile(file).value(), "old");
    EXPECT_EQ(othersIn(disk.path(), "data.bin"), std::vector<std::string>{".filler"});
}

// A backend whose storage needs a step of its own (the browser's) is told
// after each write, once the new file is in place, and never for a refused one.
std::vector<std::string> seenAtHook;
fs::path hookedFile;

TEST(Files, DurableWriteHookSeesEachFinishedWriteOnly) {
    ebtest::TempDir tmp("files_hook");
    hookedFile = tmp / "data.bin";
    seenAtHook.clear();
    eb::setDurableWriteHook([] { seenAtHook.push_back(eb::readFile(hookedFile).value_or("(missing)")); });
    EXPECT_TRUE(eb::writeFileAtomic(hookedFile, std::string("one")));
    EXPECT_TRUE(eb::writeFileAtomic(hookedFile, std::string("two")));
    fs::create_directory(tmp / "folder");
    EXPECT_FALSE(eb::writeFileAtomic(tmp / "folder", std::string("refused")));
    eb::setDurableWriteHook(nullptr);
    EXPECT_TRUE(eb::writeFileAtomic(hookedFile, std::string("three")));
    EXPECT_EQ(seenAtHook, (std::vector<std::string>{"one", "two"}));
}

// Replacing a device, a pipe or a folder by a regular file breaks whatever
// uses it (as root, /dev/null for the whole machine): refused, left alone.
TEST(Files, WriteRefusesWhatIsNotARegularFile) {
    ebtest::TempDir tmp("files_special");
    const fs::path& dir = tmp.path();
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    fs::create_directory(dir / "folder");
    fs::create_symlink(dir / "fifo", dir / "link-to-fifo");
    // A null device of the test's own; where nodes cannot be made, the real one is only looked at.
    const bool ownDevice = ::mknod((dir / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    struct Case {
        fs::path path;
        const char* why;
        fs::file_type stays;
    } cases[] = {
        {dir / "fifo", "is not a regular file (a device or a pipe)", fs::file_type::fifo},
        {dir / "link-to-fifo", "is not a regular file (a device or a pipe)", fs::file_type::fifo},
        {dir / "folder", "is a folder, not a file", fs::file_type::directory},
        {ownDevice ? dir / "null" : fs::path("/dev/full"), "is not a regular file (a device or a pipe)",
         fs::file_type::character},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.path);
        std::string why;
        EXPECT_FALSE(eb::replaceableFile(c.path, &why));
        if (ownDevice || c.path != "/dev/full") {
            EXPECT_FALSE(eb::writeFileAtomic(c.path, std::string("data"), &why));
            EXPECT_EQ(why, c.path.string() + ": " + c.why + "; it was left as it is") << why;
        }
        EXPECT_EQ(fs::status(c.path).type(), c.stays);
    }
    EXPECT_EQ(othersIn(dir, "").size(), ownDevice ? 4u : 3u);
    EXPECT_TRUE(eb::replaceableFile(dir / "absent"));
}

// Two processes replacing one file: every write works and a reader only ever
// sees one writer's whole file.
TEST(Files, TwoWritersNeverTearAFile) {
    ebtest::TempDir tmp("files_race");
    const fs::path file = tmp / "prefs.json";
    const std::string texts[2] = {std::string(30000, 'a'), std::string(50000, 'b')};
    ASSERT_TRUE(eb::writeFileAtomic(file, texts[0]));
    pid_t writers[2];
    for (int w = 0; w < 2; ++w) {
        writers[w] = ::fork();
        ASSERT_GE(writers[w], 0);
        if (writers[w] == 0) {
            int failed = 0;
            for (int i = 0; i < 300; ++i)
                failed += !eb::writeFileAtomic(file, texts[w]);
            ::_exit(failed == 0 ? 0 : 1);
        }
    }
    int torn = 0, reads = 0;
    for (int done = 0; done < 2;) {
        auto text = eb::readFile(file);
        ++reads;
        torn += !text || (*text != texts[0] && *text != texts[1]);
        done = 0;
        for (pid_t& p : writers) {
            int raw = 0;
            if (p > 0 && ::waitpid(p, &raw, WNOHANG) == p) {
                EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << "a writer's write failed";
                p = -p;
            }
            done += p < 0;
        }
    }
    EXPECT_EQ(torn, 0) << "of " << reads << " reads";
    EXPECT_EQ(othersIn(tmp.path(), "prefs.json"), std::vector<std::string>{});
}

} // namespace

TEST(Files, ReadsAreBoundedAndSayWhy) {
    ebtest::TempDir tmp("files_bound");
    const fs::path& dir = tmp.path();
    ASSERT_TRUE(eb::writeFileAtomic(dir / "ten.bin", std::string(10, 'x')));
    struct Case {
        fs::path path;
        // The limit is inclusive: ten bytes pass a limit of 10 and fail one of 9.
        std::uintmax_t limit;
        const char* why; // empty: read
    } cases[] = {
        {dir / "ten.bin", 10, ""},
        {dir / "ten.bin", 9, "is larger than 9 bytes"},
        {"/dev/zero", 1u << 20, "is larger than 1 MiB"}, // no size to stat: the read itself stops
        {dir, 100, "is a folder"},
        {dir / "absent", 100, "cannot be opened"},
    };
    for (auto& c : cases) {
        std::string why;
        auto bytes = eb::readFile(c.path, c.limit, &why);
        EXPECT_EQ(bytes.has_value(), *c.why == '\0') << c.path;
        if (*c.why) {
            EXPECT_NE(why.find(c.path.string() + ": " + c.why), std::string::npos) << why;
            std::string sizeWhy;
            EXPECT_FALSE(eb::checkFileSize(c.path, c.limit, sizeWhy)) << c.path;
            // Only the path is compared, since the size check may word its refusal differently
            // from the read.
            EXPECT_NE(sizeWhy.find(c.path.string() + ": "), std::string::npos) << sizeWhy;
        }
    }
    std::string why;
    EXPECT_TRUE(eb::checkFileSize(dir / "ten.bin", 10, why)) << why;
}

// One game per data folder; the lock goes with its process, however that ends.
TEST(DataFolderLock, SecondHolderIsToldWhoHasItAndKillNineLeavesNothingStale) {
    ebtest::TempDir tmp("folder_lock");
    const fs::path& dir = tmp.path();
    std::string why;
    eb::DataFolderLock probe;
    // A folder no game has used is free, and stays without a lock file.
    EXPECT_EQ(probe.acquireIfUsed(dir, why), eb::DataFolderLock::Result::Held);
    EXPECT_FALSE(fs::exists(dir / eb::DataFolderLock::kFileName));

    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t game = ::fork();
    ASSERT_GE(game, 0);
    if (game == 0) {
        eb::DataFolderLock mine;
        std::string err;
        const char ok = mine.acquire(dir, err) == eb::DataFolderLock::Result::Held ? '1' : '0';
        if (::write(ready[1], &ok, 1) != 1) ::_exit(1);
        ::pause(); // until killed
        ::_exit(0);
    }
    char ok = 0;
    ASSERT_EQ(::read(ready[0], &ok, 1), 1);
    ::close(ready[0]);
    ::close(ready[1]);
    ASSERT_EQ(ok, '1');
    for (auto take : {&eb::DataFolderLock::acquire, &eb::DataFolderLock::acquireIfUsed}) {
        eb::DataFolderLock second;
        EXPECT_EQ((second.*take)(dir, why), eb::DataFolderLock::Result::Busy);
        EXPECT_FALSE(second.held());
        EXPECT_EQ(why, "a running Emberball (process " + std::to_string(game) +
                           ") is using the data folder " + dir.string() +
                           "; only one game at a time may use it");
    }
    ::kill(game, SIGKILL);
    int raw = 0;
    ASSERT_EQ(::waitpid(game, &raw, 0), game);
    eb::DataFolderLock after;
    EXPECT_EQ(after.acquire(dir, why), eb::DataFolderLock::Result::Held) << why;
    // Within one process too, a second lock of the folder is refused until the first goes.
    eb::DataFolderLock again;
    EXPECT_EQ(again.acquire(dir, why), eb::DataFolderLock::Result::Busy);
    after.release();
    EXPECT_EQ(again.acquire(dir, why), eb::DataFolderLock::Result::Held) << why;
}
