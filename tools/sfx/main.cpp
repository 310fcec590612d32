// eb-sfx: renders the sounds described in a JSON file into WAV files.
//   eb-sfx DESCRIPTION.json OUT_DIR [NAME...]
// With names, only those sounds are written.
#include "platform/core/files.hpp"
#include "tools/sfx/sound_desc.hpp"
#include "tools/sfx/synth.hpp"
#include "tools/sfx/wav.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

int main(int argc, char** argv) {
    // Status 2 stands for a wrong command line; the failures further down return 1.
    if (argc < 3) {
        std::fprintf(stderr, "usage: eb-sfx DESCRIPTION.json OUT_DIR [NAME...]\n");
        return 2;
    }
    const std::filesystem::path descPath = argv[1];
    const std::filesystem::path outDir = argv[2];
    // With no names this set is empty, which selects all sounds below. A name given twice counts
    // once.
    std::set<std::string> only(argv + 3, argv + argc);

    auto text = eb::readFile(descPath, eb::fileLimit::kContent);
    if (!text) {
        std::fprintf(stderr, "eb-sfx: cannot read %s\n", descPath.c_str());
        return 1;
    }
    std::vector<eb::sfx::Sound> sounds;
    try {
        sounds = eb::sfx::parseDescription(*text, descPath.filename().string());
    } catch (const eb::sfx::DescriptionError& e) {
        std::fprintf(stderr, "eb-sfx: %s\n", e.what());
        return 1;
    }

    // All requested names are checked before anything is rendered, so a typo in one of them leaves
    // no files written.
    for (const std::string& name : only) {
        if (std::none_of(sounds.begin(), sounds.end(), [&](const auto& s) { return s.name == name; })) {
            std::fprintf(stderr, "eb-sfx: %s has no sound named \"%s\"\n", descPath.c_str(), name.c_str());
            return 1;
        }
    }

    // Sounds are written in the order of the description, not of the command line. If one fails,
    // files already written stay in place.
    for (const auto& sound : sounds) {
        if (!only.empty() && !only.count(sound.name)) continue;
        std::vector<float> samples = eb::sfx::render(sound);
        float peak = 0.0f;
        for (float s : samples)
            peak = std::max(peak, std::abs(s));
        // A sound whose samples are all exactly zero, for instance because its layers have gain 0,
        // is treated as a mistake in the description.
        if (peak == 0.0f) {
            std::fprintf(stderr, "eb-sfx: %s: sound \"%s\" is silent\n", descPath.c_str(),
                         sound.name.c_str());
            return 1;
        }
        // The parser refuses names with slashes, dots or spaces, so the name adds a single path
        // component under outDir.
        const auto path = outDir / (sound.name + ".wav");
        std::string err;
        if (!eb::writeFileAtomic(path, eb::sfx::encodeWav(samples, sound.sampleRate), &err)) {
            std::fprintf(stderr, "eb-sfx: %s\n", err.c_str());
            return 1;
        }
        // The cast avoids integer division: 22050 samples at 44100 Hz print as 0.500 s.
        std::printf("%-14s %6.3f s  %5d Hz  %4zu layers  -> %s\n", sound.name.c_str(),
                    static_cast<double>(samples.size()) / sound.sampleRate, sound.sampleRate,
                    sound.layers.size(), path.c_str());
    }
    return 0;
}
