// The emberball command line and recorded input.
#include "app/options.hpp"
#include "app/replay.hpp"
#include "tests/support/small_disk.hpp"
#include "tests/support/temp_dir.hpp"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Checks the command-line parser and the replay text format by direct calls, then starts the built
// programs and judges them by exit status, output and the files they leave. Refusals are tables of
// bad input, each with a piece of the message it must produce. Process tests go through run(),
// which returns once the command has ended, or through spawnEndlessGame(), whose caller must
// signal the returned process and reap it with waitpid. Tests that pass a data folder keep it
// inside a TempDir of their own, so no preferences or lock leak from one test to another.
struct BadArgs {
    std::vector<std::string> args;
    // A fragment looked up inside the error text, not the whole of it.
    const char* message;
};

// Runs a shell command to its end and returns stdout and stderr as one string. The status is the
// exit code, or -1 when the pipe could not be opened or the shell did not exit normally.
std::string run(const std::string& cmd, int& status) {
    std::string out;
    FILE* p = ::popen((cmd + " 2>&1").c_str(), "r");
    char buf[512];
    while (p && std::fgets(buf, sizeof buf, p))
        out += buf;
    // Called only after the output is read to its end, since pclose waits for the child and a
    // child blocked on a full pipe would never finish. The -1 for a failed popen does not decode
    // as a normal exit, so the next line turns it into status -1.
    int raw = p ? ::pclose(p) : -1;
    status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return out;
}

// A headless game on "Level 1" that runs until it is stopped; 0 when it cannot be started.
pid_t spawnEndlessGame(const std::string& dataDir) {
    // No shell is involved here, so "Level 1" needs no quotes and the pid is the game's own:
    // signals reach it directly and it can be compared with the pid in the lock file.
    std::vector<std::string> args = {EB_EMBERBALL_EXE, "--headless", "--frames", "2000000000",  "--scene",
                                     "Level 1",        "--data-dir", dataDir,    "--log-level", "off"};
    // Holds pointers into the strings of args, so args must stay alive and unchanged until the
    // spawn.
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    // The argument array has to end with a null pointer.
    argv.push_back(nullptr);
    pid_t pid = 0;
    // posix_spawn returns an error number rather than setting errno; 0 means the child was made.
    return ::posix_spawn(&pid, EB_EMBERBALL_EXE, nullptr, nullptr, argv.data(), environ) == 0 ? pid : 0;
}

} // namespace

TEST(AppOptions, GoodArgumentsParse) {
    AppOptions o;
    std::string err;
    ASSERT_TRUE(parseOptions({"--scene", "Level 1", "--headless", "--frames", "120", "--dt", "0.02", "--seed",
                              "9", "--press-at", "3,10,7", "--dump-prefs", "--log-level", "warning"},
                             o, err))
        << err;
    EXPECT_EQ(o.scene, "Level 1");
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.frames, 120);
    EXPECT_DOUBLE_EQ(o.dt.value(), 0.02);
    EXPECT_EQ(o.seed, 9u);
    // The presses were given as 3,10,7: they land in a set, so their order on the command line
    // does not matter.
    EXPECT_EQ(o.pressAt, (std::set<long long>{3, 7, 10}));
    EXPECT_TRUE(o.dumpPrefs);

    AppOptions t;
    // A comma separates X from Y and also one tap from the next, so "3:640,360,12:0.5,719" must
    // split into frame 3 at (640, 360) and frame 12 at (0.5, 719). The second --tap-at adds to
    // that list.
    ASSERT_TRUE(parseOptions({"--tap-at", "3:640,360,12:0.5,719", "--tap-at", "4:1,2", "--dump-ui"}, t, err))
        << err;
    const std::map<long long, std::pair<float, float>> taps = {
        {3, {640, 360}}, {4, {1, 2}}, {12, {0.5f, 719}}};
    EXPECT_EQ(t.tapAt, taps);
    EXPECT_TRUE(t.dumpUi);

    // Repeated presses add up, a repeated value takes the last, --name=value works.
    AppOptions r;
    // The -h at the end is parsed like any other flag: the call still succeeds and the values
    // before it are kept.
    ASSERT_TRUE(
        parseOptions({"--press-at", "4", "--scene", "A", "--press-at=2", "--scene=Level 2", "-h"}, r, err))
        << err;
    EXPECT_EQ(r.pressAt, (std::set<long long>{2, 4}));
    EXPECT_EQ(r.scene, "Level 2");
    EXPECT_TRUE(r.help);
    EXPECT_NE(usageText().find("--press-at F1,F2..  pointer presses"), std::string::npos) << usageText();
}

TEST(AppOptions, HelpListsThePlayersOptionsFirstAndDevelopersApart) {
    // The position of the developer heading splits the text in two; the loops below compare each
    // option's position with it.
    std::string help = usageText();
    auto developer = help.find("Developer options:");
    ASSERT_NE(developer, std::string::npos) << help;
    // An option missing from the help gives npos, the largest position, so this one comparison
    // also catches its absence.
    for (const char* player : {"--data-dir DIR", "--log-level LEVEL", "-h,--help"})
        EXPECT_LT(help.find(player), developer) << player;
    for (const char* tool :
         {"--dump-prefs", "--dump-ui", "--startup-profile", "--frame-times", "--ads RESULT",
          "--ads-ready-after", "--tap-at", "--press-at", "--headless", "--replay"}) {
        // Here npos would pass as "after the heading", so presence needs a check of its own.
        auto at = help.find(tool);
        EXPECT_NE(at, std::string::npos) << tool;
        EXPECT_GT(at, developer) << tool;
    }
    for (const char* gone : {"--autoplay", "--forgiveness", "--centre", "--trials", "--min-forgiveness"})
        EXPECT_EQ(help.find(gone), std::string::npos) << gone << " belongs to eb-tune";
}

TEST(AppOptions, BadArgumentsNameTheProblem) {
    // Each row is wrong in one way, or in one combination of options. The tap rows pin the screen
    // as half-open: X 1280 is refused, while the test of good arguments accepts Y 719.
    const BadArgs cases[] = {
        {{"--frames"}, "--frames needs a value"},
        {{"--scene", ""}, "--scene needs a value"},
        {{"--frames", "-3"}, "--frames: \"-3\" is not a whole number"},
        {{"--dt", "0"}, "--dt: \"0\" is not a frame time"},
        {{"--dt", "nan"}, "--dt: \"nan\""},
        {{"--seed", "x1"}, "--seed: \"x1\""},
        {{"--press-at", "4,,5"}, "--press-at: \"\" is not a frame number"},
        {{"--press-at", "0"}, "frames count from 1"},
        {{"--log-level", "loud"}, "--log-level: \"loud\""},
        {{"--tap-at", "3:640"}, "--tap-at: \"3:640\" is not a list of F:X,Y taps"},
        {{"--tap-at", "3:640,x"}, "\"3:640,x\" is not a tap F:X,Y"},
        {{"--tap-at", "0:1,1"}, "frames count from 1"},
        {{"--tap-at", "2:1280,5"}, "outside the 1280x720 screen"},
        {{"--tap-at", "2:5,-1"}, "outside the 1280x720 screen"},
        {{"--fly"}, "unknown argument \"--fly\""},
        // The level-tuning modes are eb-tune's.
        {{"--autoplay", "x.replay"}, "unknown argument \"--autoplay\""},
        {{"--centre", "x.replay"}, "unknown argument \"--centre\""},
        {{"--record", "a", "--replay", "b"}, "cannot be used together"},
        {{"--screenshot", "x.png"}, "--screenshot needs --frames"},
        {{"--dt", "1e-300"}, "--dt: \"1e-300\" is not a frame time in seconds (1e-4 to 1)"},
        {{"--screenshot", "x.png", "--frames", "0"}, "needs at least one frame"},
        {{"--screenshot", "x.png", "--frames", "5", "--headless"}, "cannot be used with --headless"},
        {{"--frame-times", "t.txt", "--headless"}, "--frame-times cannot be used with --headless"},
        {{"--screenshot", "x.png", "--frames", "5", "--replay", "r"}, "cannot be used with --replay"},
        {{"--analytics-server", "ftp://x/"},
         "--analytics-server: \"ftp://x/\" is not an http or https address"},
    };
    for (auto& c : cases) {
        // Fresh options and a fresh message for each row, so that no earlier failure can satisfy a
        // later check.
        AppOptions o;
        std::string err;
        EXPECT_FALSE(parseOptions(c.args, o, err)) << c.message;
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
    }
}

// The flag wins; the environment counts unless it says 0.
TEST(AppOptions, AnalyticsOptOutByFlagOrEnvironment) {
    struct Case {
        bool flag;
        // Null stands for a variable that is not set, which differs from one set to an empty
        // string; neither opts out.
        const char* env;
        // The name of what opted the player out, empty when nothing did. With both flag and
        // variable given, the flag is named.
        const char* by;
    };
    const Case cases[] = {{false, nullptr, ""},
                          {true, nullptr, "--no-analytics"},
                          {false, "1", "EMBERBALL_NO_ANALYTICS"},
                          {false, "0", ""},
                          {false, "", ""},
                          {true, "1", "--no-analytics"}};
    for (const auto& c : cases) {
        // The environment belongs to the whole process, so each row must either overwrite or
        // remove what the row before it left.
        if (c.env)
            ::setenv("EMBERBALL_NO_ANALYTICS", c.env, 1);
        else
            ::unsetenv("EMBERBALL_NO_ANALYTICS");
        AppOptions o;
        o.noAnalytics = c.flag;
        EXPECT_EQ(analyticsOptedOutBy(o), c.by) << c.flag << " " << (c.env ? c.env : "(unset)");
    }
    ::unsetenv("EMBERBALL_NO_ANALYTICS");
}

TEST(AppReplay, RoundTripAndVersionCheck) {
    Replay r;
    r.seed = 42;
    // One sixtieth has no exact decimal form, so the exact comparison below holds only if
    // serialize() writes enough digits to read back the same double.
    r.dt = 1.0 / 60.0;
    r.scene = "Level 1";
    r.frames = 900;
    r.presses = {5, 60, 61};
    r.taps = {{7, {640, 600.5f}}, {90, {0, 719}}};
    Replay back;
    std::string err;
    ASSERT_TRUE(Replay::parse(r.serialize(), back, err)) << err;
    EXPECT_EQ(back.seed, 42u);
    EXPECT_EQ(back.dt, r.dt);
    EXPECT_EQ(back.scene, "Level 1");
    EXPECT_EQ(back.frames, 900);
    EXPECT_EQ(back.presses, r.presses);
    EXPECT_EQ(back.taps, r.taps);
    // A file that serialize() wrote is complete, so reading it must raise no warning.
    EXPECT_TRUE(back.warning.empty());
    // Format 1 had no end marker: it still plays, skipping keys it did not know, with a warning.
    EXPECT_TRUE(Replay::parse("emberball-replay 1\nfuture thing\npress 3\n", back, err));
    EXPECT_NE(back.warning.find("no end marker"), std::string::npos);
    // A format number above those the parser knows is refused as a whole, even though the header
    // is all there is.
    EXPECT_FALSE(Replay::parse("emberball-replay 4\n", back, err));
    EXPECT_NE(err.find("newer"), std::string::npos);
    EXPECT_FALSE(Replay::parse("hello\n", back, err));
    EXPECT_FALSE(Replay::parse("emberball-replay 1\npress -4\n", back, err));
    EXPECT_EQ(err, "line 2: bad press frame");
}

// From format 2 on, a missing end marker, an unknown key and text after the end are errors instead
// of something to skip. A key given twice is refused in format 1 as well.
TEST(AppReplay, CurrentFormatRefusesWhatItCannotTrust) {
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"emberball-replay 2\nseed 1\npress 4\n", "cut short"},
        {"emberball-replay 2\nseed 1\nseed 2\nend\n", "line 3: \"seed\" given twice"},
        {"emberball-replay 2\nframes 9\nfuture 1\nend\n", "line 3: unknown key \"future\""},
        {"emberball-replay 2\nend\npress 5\n", "line 3: text after \"end\""},
        {"emberball-replay 1\nseed 1\nseed 2\n", "given twice"},
        {"emberball-replay 2\nscene Level 1\r\r\nend\n", "line 2: bad scene name"},
        {"emberball-replay 2\ntap 4 10 10\nend\n", "unknown key \"tap\""}, // taps came with format 3
        {"emberball-replay 3\ntap 4 1280 10\nend\n", "bad tap"},
        {"emberball-replay 3\ntap 0 10 10\nend\n", "bad tap"},
        {"emberball-replay 3\ntap 4 10\nend\n", "bad tap"},
        {"emberball-replay 3\ntap 4 10 10 10\nend\n", "bad tap"},
    };
    for (auto& c : cases) {
        Replay back;
        std::string err;
        EXPECT_FALSE(Replay::parse(c.text, back, err)) << c.text;
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
    }
    // A sound file of the same format must still pass; otherwise a parser that refused all of
    // format 2 would satisfy most of the table.
    Replay back;
    std::string err;
    EXPECT_TRUE(Replay::parse("emberball-replay 2\npress 4\npress 9\nend\n", back, err)) << err;
    EXPECT_EQ(back.presses.size(), 2u);
}

// Feeds the same text to both parsers and expects the same verdict. Both ends of the range count
// as valid: 1e-4 and 1 pass, 1e-300 and 1.5 do not, and "0.5s" fails for the text after its
// number.
TEST(AppReplay, FrameTimesFollowOneRuleOnTheCommandLineAndInReplays) {
    const struct {
        const char* dt;
        bool ok;
    } cases[] = {
        {"1e-300", false}, {"0", false},    {"-0.01", false}, {"1.5", false}, {"nan", false},
        {"inf", false},    {"0.5s", false}, {"1e-4", true},   {"1", true},    {"0.016666666666666666", true}};
    for (auto& c : cases) {
        SCOPED_TRACE(c.dt);
        AppOptions o;
        std::string optErr;
        EXPECT_EQ(parseOptions({"--dt", c.dt}, o, optErr), c.ok) << optErr;
        Replay r;
        std::string replayErr;
        EXPECT_EQ(Replay::parse(std::string("emberball-replay 3\ndt ") + c.dt + "\nend\n", r, replayErr),
                  c.ok)
            << replayErr;
        if (c.ok) {
            // Accepting the text is not enough: both must read the same value, or a replay would
            // step differently from the run it repeats.
            EXPECT_EQ(o.dt, r.dt);
        } else {
            EXPECT_NE(optErr.find("(1e-4 to 1)"), std::string::npos) << optErr;
            EXPECT_EQ(replayErr, std::string("line 2: bad frame time \"") + c.dt + "\" (seconds, 1e-4 to 1)");
        }
    }
}

TEST(AppExecutable, BadCommandLineExitsTwoAndHeadlessRunsAreRepeatable) {
    int status = 0;
    std::string out = run(std::string(EB_EMBERBALL_EXE) + " --frames nope", status);
    // Status 2 marks a command line that was refused; a failure while running gives 1, as the
    // recording and lock tests show.
    EXPECT_EQ(status, 2);
    EXPECT_NE(out.find("--frames: \"nope\""), std::string::npos) << out;

    out = run(std::string(EB_EMBERBALL_EXE) + " --scene \"No Such Scene\" --headless --frames 1", status);
    EXPECT_EQ(status, 2);

    // Files and folders named on the command line are checked before anything runs.
    out = run(std::string(EB_EMBERBALL_EXE) + " --replay /dev/zero", status);
    EXPECT_EQ(status, 2);
    // This device never ends, so the replay reader has to stop at a size limit for the command to
    // return at all.
    EXPECT_NE(out.find("/dev/zero: is larger than"), std::string::npos) << out;
    out = run(std::string(EB_EMBERBALL_EXE) + " --content /no/such/folder --headless --frames 1", status);
    EXPECT_EQ(status, 2);
    EXPECT_NE(out.find("--content /no/such/folder: no such folder"), std::string::npos) << out;

    ebtest::TempDir dir("app");
    // Ends in "--data-dir " so that each run can append its own folder. With separate folders the
    // second run cannot start from preferences the first one saved.
    std::string base =
        std::string(EB_EMBERBALL_EXE) +
        " --headless --frames 240 --seed 5 --press-at 30,90 --log-level off --dump-prefs --data-dir ";
    std::string a = run(base + (dir / "a").string(), status);
    EXPECT_EQ(status, 0) << a;
    std::string b = run(base + (dir / "b").string(), status);
    EXPECT_EQ(status, 0);
    // The output holds the dumped preferences, so equal text means the same seed and presses led
    // to the same saved state.
    EXPECT_EQ(a, b);
}

// A recording goes to a regular file or nowhere: a device, a pipe or a folder
// is refused before the run, and a write that fails at the end fails the run.
TEST(AppExecutable, RecordingNeverReplacesADeviceAndAFailedWriteFailsTheRun) {
    ebtest::TempDir dir("record");
    // Nothing reads this pipe. Opening it for writing would normally block until a reader came, so
    // the target has to be refused before it is opened.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    std::filesystem::create_directory(dir / "folder");
    std::vector<std::filesystem::path> targets = {dir / "fifo", dir / "folder"};
    // A device node of the test's own, never the machine's (as root, /dev/null would be lost for all).
    if (::mknod((dir / "full").c_str(), S_IFCHR | 0666, makedev(1, 7)) == 0) targets.push_back(dir / "full");
    const std::string base = std::string(EB_EMBERBALL_EXE) +
                             " --headless --frames 5 --log-level off --data-dir '" + (dir / "data").string() +
                             "'";
    for (auto& t : targets) {
        SCOPED_TRACE(t);
        const auto type = std::filesystem::status(t).type();
        // Both commands stop inside an open single quote; the loop adds the target and the closing
        // quote.
        const std::string tune = std::string(EB_TUNE_EXE) + " --scene 'Level 1' --autoplay '";
        for (const std::string& command : {base + " --record '", tune}) {
            int status = 0;
            std::string out = run(command + t.string() + "'", status);
            EXPECT_EQ(status, 2) << out;
            EXPECT_NE(out.find(t.string() + ": is "), std::string::npos) << out;
            // The target must still be what it was: a file written elsewhere and renamed over it
            // would show up here as a regular file.
            EXPECT_EQ(std::filesystem::status(t).type(), type);
        }
    }
    ebtest::SmallDisk disk(dir / "disk");
    // The skip returns from the test, but the refusals above have already been checked by then.
    if (!disk.ok()) GTEST_SKIP() << disk.why();
    disk.fill();
    int status = 0;
    std::string out = run(base + " --record '" + (disk.path() / "run.replay").string() + "'", status);
    // Status 1, not 2: the command line was fine and the game ran, and only saving the recording
    // failed.
    EXPECT_EQ(status, 1) << out;
    EXPECT_NE(out.find("cannot write the recording: "), std::string::npos) << out;
}

// Two games on one data folder would each write their own copy of progress
// and purchases: the second says so and leaves; a killed game leaves no lock.
TEST(AppExecutable, OneGamePerDataFolder) {
    ebtest::TempDir tmp("one_game");
    const std::string data = (tmp / "data").string();
    const pid_t first = spawnEndlessGame(data);
    ASSERT_GT(first, 0);
    // The lock file names its holder once it is held.
    const std::string holder = std::to_string(first) + "\n";
    // Polls for up to 30 seconds (3000 times 10 ms). Running out of time is not an error in
    // itself; the checks on the second game then decide.
    for (int i = 0; i < 3000; ++i) {
        std::ifstream in(tmp / "data" / "emberball.lock");
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (text == holder) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    const std::string second =
        std::string(EB_EMBERBALL_EXE) + " --headless --frames 5 --data-dir '" + data + "'";
    int status = 0;
    std::string out = run(second, status);
    EXPECT_EQ(status, 1) << out;
    EXPECT_NE(out.find("emberball: a running Emberball (process " + std::to_string(first) +
                       ") is using the data folder " + data),
              std::string::npos)
        << out;
    ::kill(first, SIGKILL);
    int raw = 0;
    // kill() only sends the signal. Reaping the process makes sure it is gone, and its hold on the
    // folder with it, before the next game starts.
    ASSERT_EQ(::waitpid(first, &raw, 0), first);
    out = run(second + " --log-level off", status);
    EXPECT_EQ(status, 0) << out;
}

TEST(AppExecutable, TerminationSignalQuitsCleanlyWithPreferencesFlushed) {
    ebtest::TempDir tmp("sigterm");
    // The folder's appearance is the sign that the game is up, so the test must not create it.
    auto dir = tmp / "data"; // made by the game
    const pid_t pid = spawnEndlessGame(dir.string());
    ASSERT_GT(pid, 0);
    // The data folder is made after the handler is in place; a loaded machine
    // (or the sanitizers' start-up) can take far longer than usual to get there.
    for (int i = 0; i < 2000 && !std::filesystem::exists(dir); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Then into its frames (a signal before them must quit cleanly too).
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ::kill(pid, SIGTERM);
    int raw = 0;
    ASSERT_EQ(::waitpid(pid, &raw, 0), pid);
    // Without a handler SIGTERM would end the process by signal, so a normal exit shows that the
    // game caught it and shut down by itself.
    ASSERT_TRUE(WIFEXITED(raw)) << "ended by signal " << (WIFSIGNALED(raw) ? WTERMSIG(raw) : 0);
    EXPECT_EQ(WEXITSTATUS(raw), 0);
    std::ifstream prefs(dir / "prefs.json");
    std::string text((std::istreambuf_iterator<char>(prefs)), std::istreambuf_iterator<char>());
    // The endless run never reaches its last frame, so this key must have been written before or
    // during the shutdown.
    EXPECT_NE(text.find("CurrentLevel"), std::string::npos) << text;
}

// The online services' libraries are opened on first use, so no headless run
// maps them; the headless build links no SDL either. (The player's game links
// SDL, so its --headless maps it, but opens no window and no GL driver.)
TEST(AppExecutable, HeadlessRunsLoadNoPresentationOrOnlineLibraries) {
    struct Case {
        const char* program;
        // Parts of library file names that must not appear anywhere in the program's output.
        std::vector<const char*> absent;
    };
    const Case cases[] = {
        {EB_EMBERBALL_HEADLESS_EXE, {"libSDL2", "libavcodec", "libcurl", "libGL"}},
        {EB_EMBERBALL_EXE, {"libavcodec", "libcurl", "libGL"}},
    };
    for (const Case& c : cases) {
        ebtest::TempDir dir("lazy");
        int status = 0;
        // With LD_DEBUG=files the dynamic loader reports each library it opens on stderr, which
        // run() folds into the returned text. Libraries opened later with dlopen are listed too.
        std::string out = run("LD_DEBUG=files " + std::string(c.program) +
                                  " --headless --scene \"Level 1\" --frames 120 --log-level off --data-dir " +
                                  (dir / "data").string(),
                              status);
        ASSERT_EQ(status, 0) << out;
        // Proves that the list is there at all; with no loader output, every absence check below
        // would pass for nothing.
        ASSERT_NE(out.find("libstdc++.so"), std::string::npos) << "LD_DEBUG gave no list of libraries";
        for (const char* lib : c.absent)
            EXPECT_EQ(out.find(lib), std::string::npos) << lib << " was loaded by " << c.program;
    }
}
