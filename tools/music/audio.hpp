#pragma once
// Interleaved stereo float audio: loudness (EBU R128), loop seams, Vorbis
// files, a room reverb.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace eb::music {

struct Stereo {
    int rate = 48000;
    std::vector<float> samples; // L R L R ...
    std::int64_t frames() const { return static_cast<std::int64_t>(samples.size() / 2); }
};

// Integrated loudness in LUFS (ITU-R BS.1770 K-weighting, 400 ms blocks,
// absolute and relative gates); -inf for silence. With `looped`, the blocks
// wrap round the end, as the loop is heard.
double integratedLoudness(const Stereo& a, bool looped = false);
double samplePeak(const Stereo& a);

// How the end of the clip joins its start when it loops: the step across the
// seam against the largest step within 20 ms on either side of it (per
// channel, worst of the two). Below 1 the seam is an ordinary sample step.
double seamRatio(const Stereo& a);

// Vorbis in Ogg. The encoder is given a fixed stream serial so the same
// samples make the same file.
std::string writeVorbis(const std::filesystem::path& file, const Stereo& a, float quality, int serial);
// Empty samples and a message on failure.
Stereo readVorbis(const std::filesystem::path& file, std::string& error);

// Holds peaks at `ceiling` (full scale) with a 5 ms look-ahead and a smooth
// release. The gain runs round the end into the start, so a loop stays seamless.
void limitPeaks(Stereo& a, double ceiling);

// A small Schroeder-Moorer room (combs into allpasses): linear and time
// invariant, so a periodic input gives a periodic output.
void addReverb(Stereo& a, double room, double mix);

} // namespace eb::music
