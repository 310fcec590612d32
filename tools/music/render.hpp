#pragma once
// Plays a score through FluidSynth with a General MIDI sound font.
#include "tools/music/audio.hpp"
#include "tools/music/score.hpp"

#include <filesystem>
#include <string>

namespace eb::music {

struct Rendered {
    Stereo loop;            // one pass, seamless when repeated
    double periodicity = 0; // largest difference between two passes after the first, in full scale
};

// Renders the form twice and a little more and keeps the second pass: the
// tails of the first pass ring into its start exactly as its own tails ring
// into the next repeat. Throws ScoreError when the sound font cannot be read.
Rendered renderLoop(const Score& score, const std::filesystem::path& soundFont, int rate = 48000);

} // namespace eb::music
