// A windowed run with no display to show a window on ends with the reason,
// instead of running on unseen; a run that asked for a windowless driver goes on.
#include "tests/support/game_process.hpp"
#include "tests/support/temp_dir.hpp"
#include "tests/support/windowed_child.hpp"

#include <gtest/gtest.h>

namespace {

// Each case starts the real executable as a child process through /usr/bin/env, waits for it to
// end, and then compares its exit status and a phrase of its captured output with the row of the
// table. The child's environment and arguments travel in one list, built afresh for each case. A
// temporary folder made for that case serves as both its runtime directory and its data folder, so
// preferences on the developer's machine play no part.
TEST(NoDisplay, AWindowedRunNeedsARealDisplayUnlessAWindowlessDriverIsAsked) {
    struct Case {
        const char* why;
        std::vector<std::string> env; // for /usr/bin/env, after the display variables are cleared
        int status;
        const char* says;
    } cases[] = {
        {"no display at all: SDL would fall back to offscreen",
         {},
         1,
         "emberball: cannot open a window: no display to show a window on"},
        {"a display that is not there",
         {"SDL_VIDEODRIVER=x11", "DISPLAY=:97"},
         1,
         "emberball: cannot open a window: video could not start"},
        {"offscreen asked for", {"SDL_VIDEODRIVER=offscreen"}, 0, "First frame presented"},
        {"dummy asked for: no GL, so headless", {"SDL_VIDEODRIVER=dummy"}, 0, "; running headless"},
    };
    for (const Case& c : cases) {
        ebtest::TempDir data("no_display");
        // env reads its -u options first, then the NAME=value words, and takes the first word
        // after those as the program, so the list has to be filled in that order.
        std::vector<std::string> args = {"/usr/bin/env",
                                         "-u",
                                         "SDL_VIDEODRIVER",
                                         "-u",
                                         "DISPLAY",
                                         "-u",
                                         "WAYLAND_DISPLAY",
                                         "XDG_RUNTIME_DIR=" + data.path().string(),
                                         ebtest::windowedChildAsanOptions()};
        // Added after the -u options, so SDL_VIDEODRIVER=offscreen takes effect although the same
        // name was cleared earlier on the line.
        args.insert(args.end(), c.env.begin(), c.env.end());
        // Three frames bound the runs that go on, so wait() returns for them too. The bare
        // --data-dir stands last because its value is appended next.
        for (const char* a : {EB_EMBERBALL_EXE, "--frames", "3", "--scene", "Level 1", "--data-dir"})
            args.emplace_back(a);
        args.push_back(data.path().string());
        ebtest::GameProcess game(args);
        ASSERT_TRUE(game.started()) << c.why;
        int status = game.wait();
        // An exit status exists only for a child that exited by itself; one killed by a signal
        // stops the test here.
        ASSERT_TRUE(WIFEXITED(status)) << c.why << "\n" << game.output();
        EXPECT_EQ(WEXITSTATUS(status), c.status) << c.why << "\n" << game.output();
        EXPECT_NE(game.output().find(c.says), std::string::npos) << c.why << "\n" << game.output();
    }
}

} // namespace
