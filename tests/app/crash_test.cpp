// A fatal signal leaves a report in the data folder and says where.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Makes the game crash at a chosen frame and follows the report from the message on stderr to the
// file in the data folder. The shell's exit status must show the signal, so writing the report may
// not turn the crash into a normal exit. The report's build-id is then compared with the one
// readelf finds in the executable.
TEST(CrashReport, AFatalSignalWritesAReportAndEndsByTheSignal) {
    auto dir = std::filesystem::temp_directory_path() / ("eb_crash_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    // The variable asks for the crash at frame 5; the run has 20 frames, so without it the game
    // would end normally.
    std::string cmd = "EB_CRASH_TEST_FRAME=5 '" + std::string(EB_EMBERBALL_EXE) +
                      "' --headless --frames 20 --scene 'Level 1' --log-level off --data-dir '" +
                      dir.string() + "' 2>&1";
    FILE* p = ::popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[512];
    while (std::fgets(buf, sizeof buf, p))
        out += buf;
    int raw = ::pclose(p);
    // The shell reports a death by signal as 128 + the signal.
    EXPECT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, 128 + SIGSEGV) << out;
    EXPECT_NE(out.find("emberball: crashed with SIGSEGV"), std::string::npos) << out;

    std::filesystem::path report;
    for (auto& e : std::filesystem::directory_iterator(dir))
        if (e.path().filename().string().rfind("crash-", 0) == 0) report = e.path();
    ASSERT_FALSE(report.empty()) << out;
    EXPECT_NE(out.find(report.string()), std::string::npos) << "stderr names the report";
    std::ifstream in(report);
    std::stringstream text;
    text << in.rdbuf();
    for (const char* line : {"version: ", "signal: SIGSEGV", "scene: Level 1", "frame: 5", "backtrace:"})
        EXPECT_NE(text.str().find(line), std::string::npos) << line << "\n" << text.str();
    // The build-id names the debug symbols of exactly this binary.
    std::string notes;
    if (FILE* r = ::popen(("readelf -n '" + std::string(EB_EMBERBALL_EXE) + "'").c_str(), "r")) {
        while (std::fgets(buf, sizeof buf, r))
            notes += buf;
        ::pclose(r);
    }
    auto at = notes.find("Build ID: ");
    ASSERT_NE(at, std::string::npos) << "the game is linked with a build-id\n" << notes;
    // The label "Build ID: " is 10 characters long. With the label at 100 and the line's end at
    // 150, this takes the 40 characters from 110.
    std::string id = notes.substr(at + 10, notes.find('\n', at) - at - 10);
    EXPECT_NE(text.str().find("\nbuild-id: " + id + "\n"), std::string::npos) << id << "\n" << text.str();
    std::filesystem::remove_all(dir);
}

} // namespace
