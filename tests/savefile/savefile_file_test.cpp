/*
 * Runs readSaveFile and writeSaveFile against real files in a temporary folder and checks both the
 * result and what is left on disk. The fixture sets path_ to the save's file name, and the tests
 * go from no file to a good one, a damaged one and a write that fails.
 */
#include "game/shop/savefile/savefile.hpp"
#include "platform/core/files.hpp"
#include "tests/support/five_balls.hpp"
#include "tests/support/small_disk.hpp"
#include "tests/support/temp_dir_fixture.hpp"

#include <filesystem>
#include <gtest/gtest.h>

namespace ebtest {
using namespace eb;
using namespace eb::savefile;
namespace {

namespace fs = std::filesystem;

class SaveFileOnDisk : public TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        path_ = dir_ / std::string(kFileName);
    }
    fs::path path_;
};

TEST_F(SaveFileOnDisk, MissingFileIsNoFile) {
    EXPECT_EQ(readSaveFile(path_).status, LoadResult::Status::NoFile);
}

TEST_F(SaveFileOnDisk, WrittenFileLoadsAndHoldsTheGameBytes) {
    ASSERT_TRUE(writeSaveFile(path_, fiveBalls(), kDefaultLibraryName));
    LoadResult r = readSaveFile(path_);
    ASSERT_EQ(r.status, LoadResult::Status::Loaded) << r.error.describe();
    EXPECT_EQ(r.data, fiveBalls());
    const auto bytes = encodeSave(fiveBalls(), kDefaultLibraryName);
    EXPECT_EQ(readFile(path_).value(), std::string(bytes.begin(), bytes.end()));
}

TEST_F(SaveFileOnDisk, DamagedFileIsUnreadableAndLeftAsItWas) {
    ASSERT_TRUE(writeFileAtomic(path_, std::string("\0\1\0\0\0", 5)));
    LoadResult r = readSaveFile(path_);
    EXPECT_EQ(r.status, LoadResult::Status::Unreadable);
    // The file's 5 bytes run out before the 17-byte header is complete, so the offset equals the
    // file's length.
    EXPECT_EQ(r.error.offset, 5u); // inside the stream header
    EXPECT_EQ(readFile(path_).value().size(), 5u);
}

TEST_F(SaveFileOnDisk, FailedWriteKeepsThePreviousFile) {
    SmallDisk disk(dir_ / "disk");
    if (!disk.ok()) GTEST_SKIP() << disk.why();
    // path_ has to move to the small disk before the first write, or filling that disk would not
    // affect the second.
    path_ = disk.path() / std::string(kFileName);
    ASSERT_TRUE(writeSaveFile(path_, fiveBalls(), kDefaultLibraryName));
    disk.fill();
    EXPECT_FALSE(writeSaveFile(path_, SaveData{}, kDefaultLibraryName));
    EXPECT_EQ(readSaveFile(path_).data, fiveBalls());
}

} // namespace
} // namespace ebtest
