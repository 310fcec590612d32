// Both programs say their version and exit, before anything else happens.
#include "tests/support/game_process.hpp"

#include <gtest/gtest.h>
#include <regex>

namespace {

// Runs each program with --version as its one argument and matches the whole output, so an extra
// line before or after the version fails; "emberball 1.2" with its newline fits, while "emberball
// 1" lacks the required dotted part.
TEST(Version, BothProgramsPrintNameAndVersionAndExitZero) {
    for (const char* program : {EB_EMBERBALL_EXE, EB_SAVE_TOOL}) {
        ebtest::GameProcess run({program, "--version"});
        ASSERT_TRUE(run.started()) << program;
        int status = run.wait();
        ASSERT_TRUE(WIFEXITED(status)) << program;
        EXPECT_EQ(WEXITSTATUS(status), 0) << program << "\n" << run.output();
        EXPECT_TRUE(std::regex_match(run.output(), std::regex("emberball(-save)? [0-9]+(\\.[0-9]+)+\n")))
            << program << ": " << run.output();
    }
}

} // namespace
