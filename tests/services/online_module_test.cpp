// Without its online module the game still runs: video probes and requests
// fail with the one reason, told once, and events stay on the device.
#include "platform/core/log.hpp"
#include "platform/services/analytics_queue.hpp"
#include "platform/services/http.hpp"
#include "platform/services/online_module.hpp"
#include "platform/services/video.hpp"
#include "tests/services/analytics_support.hpp"
#include "tests/services/game_process.hpp"
#include "tests/support/temp_dir.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
namespace http = eb::services::http;
using eb::services::VideoClip;

namespace {

const std::string kSource = EB_SOURCE_DIR;
// A folder that exists and holds everything but the module.
const std::string kNoModule = kSource + "/tests/services/data";

// Binary mode keeps the bytes as they are. A file that cannot be opened gives an empty string, not
// an error.
std::string sampleVideo() {
    std::ifstream in(kSource + "/tests/services/data/ad.mp4", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Counts matches of the text, not lines: two on one line count twice. The search goes on behind
// each match, so `part` must not be empty or it would never move forward.
int countLines(const std::string& text, const std::string& part) {
    int n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

// The module is loaded once per process, so each case runs in a fresh one.
TEST(OnlineModuleDeathTest, WithoutAWorkingModuleVideoAndRequestsFailWithOneReason) {
    // This style runs the test binary anew for the child instead of only forking it, so the child
    // starts without a module that this process may have loaded.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* name;
        const char* moduleFile; // copied in as the module; null: none
        const char* reason;     // what `why` says, as a regular expression
    };
    // Each case gets one step further: no file, a file that is no library, and a real library
    // without the entry point.
    const Case cases[] = {
        {"missing", nullptr,
         "the online module libemberball-online\\.so is missing \\(looked in [^\n]*no_module_"},
        {"not a library", "tests/services/data/ad.webm", "the online module [^\n]* does not load \\("},
        {"no entry point", "/usr/lib/x86_64-linux-gnu/libuuid.so.1", "is from another version of the game"},
    };
    for (const Case& c : cases) {
        // Runs in the child process. Its exit code carries the verdict, and its stderr is what
        // EXPECT_EXIT matches.
        auto run = [&c] {
            ebtest::TempDir folder("no_module");
            if (c.moduleFile) {
                // A leading slash means a file of the system; any other path is taken from the
                // source tree.
                fs::path from =
                    c.moduleFile[0] == '/' ? fs::path(c.moduleFile) : fs::path(kSource) / c.moduleFile;
                fs::copy_file(from, folder / "libemberball-online.so");
            }
            // The folder has to be set before the first probe or request, since those make the
            // process look for its module.
            eb::services::online::setModuleFolder(folder.path());
            eb::log::startCapture();
            std::string why;
            bool refused = VideoClip::probe(sampleVideo(), why) == nullptr;
            // The address plays no part: both requests must fail with the very text that the probe
            // gave.
            auto first = http::get("http://127.0.0.1:9/");
            auto second = http::post("http://127.0.0.1:9/", "{}", "application/json");
            int warnings = 0;
            // Three calls ran into the same failure, but one warning is allowed. An empty reason
            // would be found in every line, which is why `good` also asks for `why` to hold
            // something.
            for (const auto& line : eb::log::captured())
                if (line.level == eb::LogLevel::Warning && line.text.find(why) != std::string::npos)
                    ++warnings;
            std::fprintf(stderr, "video: %s\nhttp: %s\nwarnings: %d\n", why.c_str(), first.error.c_str(),
                         warnings);
            bool good = refused && !why.empty() && first.error == why && second.error == why &&
                        first.status == 0 && warnings == 1;
            std::error_code ec;
            fs::remove_all(folder.path(), ec); // _Exit runs no destructors
            std::_Exit(good ? 0 : 1);
        };
        // The pattern cannot cross a line break, so the reason must stand in the "video:" line
        // itself.
        EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), std::string("video: [^\n]*") + c.reason) << c.name;
    }
}

TEST(OnlineModule, GameGoesOnWithoutItAndKeepsItsEvents) {
    ebtest::TempDir data("no_module");
    ebtest::giveConsent(data.path());
    ebtest::Collector collector;
    collector.start();
    // env sets the module folder for the game alone and leaves the environment of the test process
    // as it was.
    ebtest::GameProcess game({"/usr/bin/env", "EB_MODULE_DIR=" + kNoModule, EB_EMBERBALL_EXE, "--headless",
                              "--content", kSource + "/content", "--data-dir", data.path().string(),
                              "--analytics-server", collector.url()});
    ASSERT_TRUE(game.started());
    // Waiting for this line makes sure that an upload was tried before the game is told to stop.
    ASSERT_TRUE(game.waitForOutput("Analytics upload failed (the online module")) << game.output();
    game.signal(SIGTERM);
    int status = game.wait();
    // SIGTERM has to lead to an orderly exit with code 0. WIFEXITED is false for a process that
    // the signal killed.
    ASSERT_TRUE(WIFEXITED(status)) << game.output();
    EXPECT_EQ(WEXITSTATUS(status), 0) << game.output();
    EXPECT_EQ(countLines(game.output(), "Video ads and network requests are off"), 1) << game.output();
    // The collector was running and its address was given, yet nothing may have reached it.
    EXPECT_EQ(collector.attempts(), 0);
    std::string error;
    // Read after the process has ended, so what is found here was really written to the data
    // folder.
    EXPECT_FALSE(eb::services::AnalyticsQueue::readStored(data.path(), error).empty()) << error;
}

} // namespace
