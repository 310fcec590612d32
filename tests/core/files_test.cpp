/*
 * Writes and reads real files in a temporary folder to pin down two promises: a write replaces the
 * whole file or leaves the old one as it was, and a read stops at its limit and says why. Writes
 * go through a neighbour with ".tmp" added to the name, which the tests look for or block.
 */
#include "platform/core/files.hpp"
#include "tests/support/temp_dir.hpp"

#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;

TEST(Files, AtomicWriteReplacesAndLeavesNoTemporary) {
    ebtest::TempDir tmp("files");
    const fs::path& dir = tmp.path();
    // Nobody creates "sub" here: the write has to make missing parent folders.
    fs::path file = dir / "sub" / "data.bin";
    ASSERT_TRUE(eb::writeFileAtomic(file, std::string("first")));
    ASSERT_TRUE(eb::writeFileAtomic(file, std::string("second")));
    EXPECT_EQ(eb::readFile(file).value(), "second");
    EXPECT_FALSE(fs::exists(file.string() + ".tmp"));
}

TEST(Files, FailedWriteKeepsOldFile) {
    ebtest::TempDir tmp("files_ro");
    const fs::path& dir = tmp.path();
    fs::path file = dir / "data.bin";
    ASSERT_TRUE(eb::writeFileAtomic(file, std::string("old")));
    // A directory in the way of the temporary file makes the write fail.
    fs::create_directories(file.string() + ".tmp");
    std::string why;
    EXPECT_FALSE(eb::writeFileAtomic(file, std::string("new"), &why));
    EXPECT_NE(why.find("data.bin.tmp"), std::string::npos) << why;
    EXPECT_EQ(eb::readFile(file).value(), "old");
}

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
