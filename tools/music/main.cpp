// eb-music: renders the soundtrack from its scores.
//   eb-music [--soundfont SF2] SCORES_DIR OUT_DIR [NAME...]
//       writes OUT_DIR/NAME.ogg for every SCORES_DIR/NAME.json (or the names given)
//   eb-music --check [--soundfont SF2] SCORES_DIR COMMITTED_DIR [NAME...]
//       renders again and fails unless each committed file has the rendered
//       length and loudness (Vorbis output is not bit-exact across encoder builds)
#include "platform/core/files.hpp"
#include "tools/music/audio.hpp"
#include "tools/music/render.hpp"
#include "tools/music/score.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace eb::music;

namespace {

// Loudness of the whole loop that the levelling in main aims for, with peaks held under kCeiling.
constexpr double kTargetLufs = -16.0;
constexpr float kQuality = 0.3f;
// Headroom for the encoder's overshoot and the game's effects on top.
constexpr double kCeiling = 0.794; // -2 dBFS

// FNV-1a hash of the track name, relying on unsigned wrap-around. The mask clears the top bit so
// the serial is never negative. Renaming a score therefore changes its file even when the sound is
// the same.
int serialOf(const std::string& name) {
    unsigned h = 2166136261u;
    for (char c : name)
        h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
    return static_cast<int>(h & 0x7fffffff);
}

// The floor turns silence into -240 dB instead of minus infinity.
double dB(double linear) {
    return 20.0 * std::log10(std::max(linear, 1e-12));
}

} // namespace

// Exits with 2 for bad usage, 1 for an error or a failed check and 0 otherwise. Unreadable,
// invalid or silent scores stop the run at once, while differences found by --check are counted so
// that one run reports them all.
int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    bool check = false;
    fs::path soundFont = "/usr/share/sounds/sf2/FluidR3_GM.sf2";
    std::vector<std::string> rest;
    // Options may stand anywhere among the other arguments; what remains is read by position.
    for (std::size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--check")
            check = true;
        else if (args[i] == "--soundfont" && i + 1 < args.size())
            soundFont = args[++i];
        else
            rest.push_back(args[i]);
    }
    if (rest.size() < 2) {
        std::fprintf(stderr, "usage: eb-music [--check] [--soundfont SF2] SCORES_DIR OUT_DIR [NAME...]\n");
        return 2;
    }
    const fs::path scores = rest[0], out = rest[1];
    std::vector<std::string> names(rest.begin() + 2, rest.end());
    if (names.empty()) {
        std::error_code ec;
        // If the directory cannot be opened, the iterator equals the end, the loop is skipped and
        // ec is reported below.
        for (auto& e : fs::directory_iterator(scores, ec))
            if (e.path().extension() == ".json") names.push_back(e.path().stem().string());
        if (ec) {
            std::fprintf(stderr, "eb-music: cannot list %s: %s\n", scores.c_str(), ec.message().c_str());
            return 1;
        }
        // Directory order is unspecified, so sorting keeps the report in the same order from run
        // to run.
        std::sort(names.begin(), names.end());
    }
    if (!check) fs::create_directories(out);

    int failures = 0;
    for (const std::string& name : names) {
        const fs::path file = scores / (name + ".json");
        auto text = eb::readFile(file, eb::fileLimit::kContent);
        if (!text) {
            std::fprintf(stderr, "eb-music: cannot read %s\n", file.c_str());
            return 1;
        }
        Rendered r;
        // ScoreError covers both a faulty score and a sound font that does not load.
        try {
            Score score = parseScore(*text, file.filename().string());
            r = renderLoop(score, soundFont);
        } catch (const ScoreError& e) {
            std::fprintf(stderr, "eb-music: %s\n", e.what());
            return 1;
        }
        double before = integratedLoudness(r.loop, true);
        // Must come before the levelling, since a loudness of minus infinity would ask for an
        // infinite gain.
        if (!std::isfinite(before)) {
            std::fprintf(stderr, "eb-music: %s is silent\n", file.c_str());
            return 1;
        }
        // Level to the target, hold the peaks below it, and level again for what the limiter took.
        double lufs = before;
        // A loop at -22 LUFS gets a gain of about 2.0 in the first round. Each round ends with the
        // limiter, so the ceiling has the last word and lufs holds the level really reached, which
        // can differ slightly from the target.
        for (int round = 0; round < 3; ++round) {
            const float gain = static_cast<float>(std::pow(10.0, (kTargetLufs - lufs) / 20.0));
            for (float& s : r.loop.samples)
                s *= gain;
            limitPeaks(r.loop, kCeiling);
            lufs = integratedLoudness(r.loop, true);
        }
        const double seconds = static_cast<double>(r.loop.frames()) / r.loop.rate;
        const fs::path ogg = out / (name + ".ogg");
        if (check) {
            std::string err;
            Stereo committed = readVorbis(ogg, err);
            if (!err.empty()) {
                std::fprintf(stderr, "eb-music: %s\n", err.c_str());
                ++failures;
                continue;
            }
            double got = integratedLoudness(committed, true);
            // Frame count and rate must agree exactly; loudness gets 0.2 LU of leeway because the
            // coding is lossy. The comparison is with the level reached here, not with
            // kTargetLufs.
            bool ok = committed.frames() == r.loop.frames() && committed.rate == r.loop.rate &&
                      std::abs(got - lufs) < 0.2;
            std::printf("%-8s %s: %lld frames (rendered %lld), %.2f LUFS (rendered %.2f)\n", name.c_str(),
                        ok ? "matches" : "DIFFERS", static_cast<long long>(committed.frames()),
                        static_cast<long long>(r.loop.frames()), got, lufs);
            if (!ok) ++failures;
            continue;
        }
        std::string err = writeVorbis(ogg, r.loop, kQuality, serialOf(name));
        if (!err.empty()) {
            std::fprintf(stderr, "eb-music: %s\n", err.c_str());
            return 1;
        }
        // Decoded again only for the report, to show what the encoding did to loudness and seam.
        Stereo back = readVorbis(ogg, err);
        std::printf(
            "%-8s %7.3f s  %9lld frames  %6.2f LUFS  peak %6.2f dBFS  seam %.2f  passes differ by %.1e"
            "  | as encoded: %6.2f LUFS, seam %.2f  -> %s\n",
            name.c_str(), seconds, static_cast<long long>(r.loop.frames()), lufs, dB(samplePeak(r.loop)),
            seamRatio(r.loop), r.periodicity, integratedLoudness(back, true), seamRatio(back), ogg.c_str());
    }
    if (failures)
        std::fprintf(stderr, "eb-music: %d track(s) differ from their scores; run tools/music/render.sh\n",
                     failures);
    // Only check mode raises the count; a failure while rendering has already returned.
    return failures ? 1 : 0;
}
