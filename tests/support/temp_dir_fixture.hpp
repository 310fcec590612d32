#pragma once
#include "tests/support/temp_dir.hpp"

#include <filesystem>
#include <gtest/gtest.h>

namespace ebtest {

// A fresh folder for each test, removed afterwards.
class TempDirTest : public ::testing::Test {
protected:
    ebtest::TempDir tmp_{"savefile"};
    const std::filesystem::path& dir_ = tmp_.path();
};

} // namespace ebtest
