#include "platform/core/files.hpp"

#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

TEST(Files, AtomicWriteReplacesAndLeavesNoTemporary) {
    fs::path dir = fs::temp_directory_path() / ("eb_files_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::path file = dir / "sub" / "data.bin";
    ASSERT_EQ(eb::writeFileAtomic(file, std::string("first")), "");
    ASSERT_EQ(eb::writeFileAtomic(file, std::string("second")), "");
    EXPECT_EQ(eb::readFile(file).value(), "second");
    EXPECT_FALSE(fs::exists(file.string() + ".tmp"));
    fs::remove_all(dir);
}

TEST(Files, FailedWriteKeepsOldFile) {
    fs::path dir = fs::temp_directory_path() / ("eb_files_ro_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::path file = dir / "data.bin";
    ASSERT_EQ(eb::writeFileAtomic(file, std::string("old")), "");
    // A directory in the way of the temporary file makes the write fail.
    fs::create_directories(file.string() + ".tmp");
    EXPECT_NE(eb::writeFileAtomic(file, std::string("new")), "");
    EXPECT_EQ(eb::readFile(file).value(), "old");
    fs::remove_all(dir);
}
