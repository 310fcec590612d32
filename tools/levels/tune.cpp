// eb-tune: the level designer's bot. Searches a winning replay for a level,
// centres the presses of one, or measures how much one forgives imprecise
// presses. Every play is headless, from an empty data folder.
#include "app/session.hpp"
#include "platform/core/files.hpp"
#include "tools/levels/autoplay.hpp"

#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// One set of options serves four modes, and the one path among the first four strings that is not
// empty picks the mode. main parses and checks the command line, then hands over to one run
// function. That function sets up a data folder, plays the level through the shared helpers and
// returns the exit status. Status 2 means bad arguments or an unreadable input, 1 means that the
// plays or the writing failed, and 0 means success. Scene, seed and frame time come from the
// replay, except in --autoplay, which takes them from here.
struct TuneOptions {
    std::string autoplay, forgiveness, centre, untouched;
    std::string scene, output, dataDir, contentDir;
    bool inPlace = false;
    std::uint64_t seed = 0;
    double dt = 1.0 / 60.0;
    // 60 frames a second for 300 seconds, 18000 in all. The limit counts frames, not time: with dt
    // at 1/120 the same number covers only 150 seconds.
    long long frames = 60 * 300;
    int trials = 200;
    double minForgiveness = 0; // percent; a lower share of wins fails the run
};

// Returns the code it was given, so a caller can report and leave in one statement.
int fail(const std::string& msg, int code) {
    std::fprintf(stderr, "eb-tune: %s\n", msg.c_str());
    return code;
}

// The plays' data folder: under --data-dir when given, else a temporary one removed at the end.
struct ScratchData {
    fs::path dir;
    bool owned = false;
    // A given folder gets a subfolder per mode and is kept afterwards. The temporary name carries
    // the process id, so runs going on at the same time don't share data.
    ScratchData(const std::string& given, const char* mode) {
        if (!given.empty()) {
            dir = fs::path(given) / mode;
            return;
        }
        dir = fs::temp_directory_path() / ("eb-tune-" + std::to_string(::getpid()));
        owned = true;
    }
    ~ScratchData() {
        // With an error code, remove_all reports a failed removal instead of throwing, and an
        // exception leaving a destructor would end the program.
        std::error_code ec;
        if (owned) fs::remove_all(dir, ec);
    }
};

int runCentre(const TuneOptions& o, const fs::path& content) {
    // True when both or neither are given: no output and no --in-place compares true with true,
    // both compares false with false.
    if (o.output.empty() == !o.inPlace) return fail("--centre needs either --output FILE or --in-place", 2);
    if (std::string why; !o.output.empty() && !eb::replaceableFile(o.output, &why))
        return fail("--output: " + why, 2);
    Replay r;
    std::string error;
    if (!readReplay(o.centre, r, error)) return fail(error, 2);
    ScratchData data(o.dataDir, "centre");
    LevelSetup setup{content, data.dir, r.seed, r.scene};
    // Two seconds beyond the recording, about 120 frames at 1/60, since moved presses may win
    // later than the recorded ones did.
    long long frames = r.frames + static_cast<long long>(2.0 / r.dt);
    // Centring starts from presses that win, so this is proved first with the same setup and frame
    // limit.
    if (playPresses(setup, r.presses, r.dt, frames) != Outcome::Won)
        return fail(o.centre + " does not win " + r.scene, 1);
    int attempts = 0;
    r.presses = centrePresses(setup, r.presses, r.dt, frames, attempts);
    r.version = Replay::kVersion;
    r.frames += 30; // room for a win a few frames later
    const std::string& out = o.inPlace ? o.centre : o.output;
    if (!eb::writeFileAtomic(out, r.serialize(), &error)) return fail(error, 1);
    std::fprintf(stderr, "centre: %s after %d plays, written to %s\n", r.scene.c_str(), attempts,
                 out.c_str());
    return 0;
}

int runForgiveness(const TuneOptions& o, const fs::path& content) {
    Replay r;
    std::string error;
    if (!readReplay(o.forgiveness, r, error)) return fail(error, 2);
    ScratchData data(o.dataDir, "forgiveness");
    Forgiveness f = ::forgiveness({content, data.dir, r.seed, r.scene}, r, o.trials);
    std::printf("forgiveness: %s %.1f%% (%d of %d shifted replays won; as recorded: %s)\n", r.scene.c_str(),
                f.percent(), f.wins, f.trials, f.exactWins ? "won" : "lost");
    // Checked before the minimum, because the share says little about a replay that loses even
    // unshifted. The figures are already printed by then.
    if (!f.exactWins) return fail(o.forgiveness + " does not win " + r.scene + " as recorded", 1);
    // A share equal to the minimum passes: with 75, 75.0% is accepted and 74.5% fails. The default
    // of 0 accepts any share.
    if (f.percent() < o.minForgiveness) {
        // snprintf cuts the message to fit, so a long scene name can't overrun the buffer.
        char msg[160];
        std::snprintf(msg, sizeof msg, "%s: forgiveness %.1f%% is under %.1f%%", r.scene.c_str(), f.percent(),
                      o.minForgiveness);
        return fail(msg, 1);
    }
    return 0;
}

int runUntouched(const TuneOptions& o, const fs::path& content) {
    Replay r;
    std::string error;
    if (!readReplay(o.untouched, r, error)) return fail(error, 2);
    ScratchData data(o.dataDir, "untouched");
    // The two shares have different bases: survival is measured against length, fever against the
    // frames played in the win.
    RunShares s = runShares({content, data.dir, r.seed, r.scene}, r);
    std::printf("untouched: %s survives %lld of %lld frames (%.1f%%)%s\n", r.scene.c_str(), s.survived,
                s.length, s.untouchedPercent(), s.untouchedLost ? "" : ", still alive at the end");
    std::printf("fever: %s burns %lld of %lld frames of the win (%.1f%%)\n", r.scene.c_str(), s.burning,
                s.played, s.feverPercent());
    if (!s.exactWins) return fail(o.untouched + " does not win " + r.scene + " as recorded", 1);
    return 0;
}

int runAutoplay(const TuneOptions& o, const fs::path& content) {
    if (o.scene.empty()) return fail("--autoplay needs --scene NAME", 2);
    // Found out before the search, not after it: its result would be lost.
    if (std::string why; !eb::replaceableFile(o.autoplay, &why)) return fail("--autoplay: " + why, 2);
    ScratchData data(o.dataDir, "autoplay");
    AutoplayResult r = ::autoplay({content, data.dir, o.seed, o.scene}, o.dt, o.frames);
    std::fprintf(stderr, "autoplay: %s after %d attempts, %zu presses\n", r.message.c_str(), r.attempts,
                 r.replay.presses.size());
    std::string error;
    // Written even when the search found no win, so the file alone doesn't prove one; the exit
    // status tells.
    if (!eb::writeFileAtomic(o.autoplay, r.replay.serialize(), &error)) return fail(error, 1);
    return r.won ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    TuneOptions o;
    CLI::App app{"Searches, centres and measures the winning replays of levels.", "eb-tune"};
    app.add_option("--autoplay", o.autoplay, "search presses that win --scene and write them as a replay")
        ->type_name("FILE")
        ->group("Modes (one of)");
    app.add_option("--forgiveness", o.forgiveness,
                   "replay FILE with each press moved -2..+2 frames, --trials times")
        ->type_name("FILE")
        ->group("Modes (one of)");
    app.add_option("--centre", o.centre,
                   "move each press of the winning replay FILE to the middle of its window")
        ->type_name("FILE")
        ->group("Modes (one of)");
    app.add_option("--untouched", o.untouched,
                   "how long a ball never pressed survives, as a share of the replay FILE, and the "
                   "share of its win spent in fever")
        ->type_name("FILE")
        ->group("Modes (one of)");
    app.add_option("--scene", o.scene, "the level --autoplay plays")->type_name("NAME");
    app.add_option("--seed", o.seed, "random seed of --autoplay")->type_name("N");
    app.add_option("--dt", o.dt, "fixed frame time of --autoplay (1/60)")
        ->type_name("SECONDS")
        ->check(CLI::Range(1e-4, 1.0));
    app.add_option("--frames", o.frames, "frames --autoplay plays at most (18000)")
        ->type_name("N")
        ->check(CLI::PositiveNumber);
    app.add_option("--output", o.output, "where --centre writes the centred replay")->type_name("FILE");
    app.add_flag("--in-place", o.inPlace, "--centre overwrites its input");
    // At least one trial, since a share of none has no value.
    app.add_option("--trials", o.trials, "trials of --forgiveness (default 200)")
        ->type_name("N")
        ->check(CLI::Range(1, 100000));
    app.add_option("--min-forgiveness", o.minForgiveness, "fail when fewer trials than this win")
        ->type_name("PERCENT")
        ->check(CLI::Range(0.0, 100.0));
    app.add_option("--data-dir", o.dataDir, "folder for the plays' data (default: a temporary one)")
        ->type_name("DIR");
    app.add_option("--content", o.contentDir, "content folder")->type_name("DIR");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // CLI11 also throws for --help, where exit prints the text and returns 0. Its various
        // error codes become 2, which keeps 1 for failed runs.
        int shown = app.exit(e);
        return shown == 0 ? 0 : 2; // --help, or a bad command line
    }
    // Each empty path adds 1, so one chosen mode out of four gives 3; none gives 4 and two give 2.
    if (o.autoplay.empty() + o.forgiveness.empty() + o.centre.empty() + o.untouched.empty() != 3)
        return fail("give one of --autoplay, --forgiveness, --centre or --untouched (see --help)", 2);
    GamePaths paths = resolvePaths(o.contentDir, "");
    if (!fs::is_directory(paths.content)) return fail(paths.content.string() + ": no such folder", 2);
    if (!o.centre.empty()) return runCentre(o, paths.content);
    if (!o.forgiveness.empty()) return runForgiveness(o, paths.content);
    if (!o.untouched.empty()) return runUntouched(o, paths.content);
    // The count above leaves --autoplay as the only mode possible here.
    return runAutoplay(o, paths.content);
}
