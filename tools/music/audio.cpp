/*
 * Measures, limits, reverberates and stores interleaved stereo clips, treating a clip as a loop
 * wherever its end meets its start. Loudness runs the samples through two filters, averages the
 * energy in overlapping blocks and gates out the quiet ones. The limiter first builds a gain
 * envelope and the reverb a separate wet signal, and both change the samples only once that is
 * finished. The Vorbis pair passes whole clips to and from disk and reports trouble as text. No
 * state outlives a call, so the order of calls is up to the caller.
 */
#include "tools/music/audio.hpp"

#include <vorbis/codec.h>
#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>

namespace eb::music {

namespace {

// Second-order filter in transposed direct form II. z1 and z2 carry the past from one call to the
// next, so samples must arrive in order and each channel needs an instance of its own.
struct Biquad {
    double b0, b1, b2, a1, a2;
    double z1 = 0, z2 = 0;
    double run(double x) {
        double y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        return y;
    }
};

// The two K-weighting stages for any sample rate (BS.1770's 48 kHz filters, re-derived).
std::pair<Biquad, Biquad> kWeighting(int rate) {
    // Both stages map an analogue corner frequency to the given rate through tan(pi * f0 / rate),
    // about 0.11 for the first stage at 48 kHz. The coefficients are divided by a0 because
    // Biquad::run assumes a leading denominator of 1.
    const double pi = std::numbers::pi;
    double f0 = 1681.974450955533, G = 3.999843853973347, Q = 0.7071752369554196;
    double K = std::tan(pi * f0 / rate);
    double Vh = std::pow(10.0, G / 20.0), Vb = std::pow(Vh, 0.4996667741545416);
    double a0 = 1.0 + K / Q + K * K;
    Biquad shelf{(Vh + Vb * K / Q + K * K) / a0, 2.0 * (K * K - Vh) / a0, (Vh - Vb * K / Q + K * K) / a0,
                 2.0 * (K * K - 1.0) / a0, (1.0 - K / Q + K * K) / a0};
    f0 = 38.13547087602444;
    Q = 0.5003270373238773;
    K = std::tan(pi * f0 / rate);
    a0 = 1.0 + K / Q + K * K;
    // The numerator stays at 1, -2, 1 without the division by a0. Its terms sum to zero, so a
    // constant offset in the samples adds no loudness once the filter has settled.
    Biquad highpass{1.0, -2.0, 1.0, 2.0 * (K * K - 1.0) / a0, (1.0 - K / Q + K * K) / a0};
    return {shelf, highpass};
}

} // namespace

double integratedLoudness(const Stereo& a, bool looped) {
    const std::int64_t n = a.frames();
    if (n == 0) return -std::numeric_limits<double>::infinity();
    // K-weighted energy per frame, summed over both channels. A looped clip is
    // filtered twice round so the filters have settled at its start.
    std::vector<double> energy(static_cast<std::size_t>(n), 0.0);
    for (int ch = 0; ch < 2; ++ch) {
        // Fresh filters for each channel, or the left channel's ringing would leak into the start
        // of the right.
        auto [s1, s2] = kWeighting(a.rate);
        // An unlooped clip starts at pass 1 and is filtered once from silence. A looped one runs
        // pass 0 only to charge the filters; its energy is not stored.
        for (int pass = looped ? 0 : 1; pass < 2; ++pass)
            for (std::int64_t i = 0; i < n; ++i) {
                double y = s2.run(s1.run(a.samples[static_cast<std::size_t>(2 * i + ch)]));
                if (pass == 1) energy[static_cast<std::size_t>(i)] += y * y;
            }
    }
    // At 48 kHz a block is 19200 frames and the hop 4800, so neighbouring blocks share three
    // quarters of their frames.
    const std::int64_t block = a.rate * 4 / 10, hop = a.rate / 10;
    std::vector<double> blocks;
    // One second at 48 kHz gives 10 starts when looped (0 to 43200, the late blocks wrapping) and
    // 7 when not (0 to 28800). An unlooped clip shorter than one block gives none and ends as
    // -inf.
    std::int64_t last = looped ? n - hop : n - block;
    for (std::int64_t start = 0; start <= last; start += hop) {
        double sum = 0;
        for (std::int64_t i = 0; i < block; ++i)
            sum += energy[static_cast<std::size_t>((start + i) % n)];
        blocks.push_back(sum / static_cast<double>(block));
    }
    auto lufs = [](double z) { return -0.691 + 10.0 * std::log10(z); };
    // Averages the energies, not the decibel values, of the blocks above the gate. Testing z > 0
    // first keeps zero out of the logarithm, and 0.0 means that no block passed.
    auto gatedMean = [&](double gate) {
        double sum = 0;
        int count = 0;
        for (double z : blocks)
            if (z > 0 && lufs(z) > gate) {
                sum += z;
                ++count;
            }
        return count ? sum / count : 0.0;
    };
    double ungated = gatedMean(-70.0);
    if (ungated <= 0) return -std::numeric_limits<double>::infinity();
    // The second gate hangs on the result of the first: a mean of -18 LUFS sets it at -28, so
    // quiet passages do not pull the figure down.
    double z = gatedMean(lufs(ungated) - 10.0);
    return z > 0 ? lufs(z) : -std::numeric_limits<double>::infinity();
}

// Looks at stored sample values only, not at the curve between them. An empty clip gives 0.
double samplePeak(const Stereo& a) {
    double peak = 0;
    for (float s : a.samples)
        peak = std::max(peak, static_cast<double>(std::abs(s)));
    return peak;
}

double seamRatio(const Stereo& a) {
    // The window is 960 frames at 48 kHz, cut to half the clip so that the head and tail stretches
    // do not overlap.
    const std::int64_t n = a.frames(), w = std::min<std::int64_t>(a.rate / 50, n / 2);
    if (n < 4) return 0;
    auto at = [&](std::int64_t i, int ch) {
        return static_cast<double>(a.samples[static_cast<std::size_t>(2 * i + ch)]);
    };
    double worst = 0;
    for (int ch = 0; ch < 2; ++ch) {
        double seam = std::abs(at(0, ch) - at(n - 1, ch));
        // The tiny floor avoids dividing by zero when the surroundings are flat; a silent clip
        // gives 0. A seam step of 0.02 beside a largest step of 0.04 gives 0.5.
        double around = 1e-9;
        for (std::int64_t i = 1; i < w; ++i) {
            around = std::max(around, std::abs(at(i, ch) - at(i - 1, ch)));
            around = std::max(around, std::abs(at(n - i, ch) - at(n - i - 1, ch)));
        }
        worst = std::max(worst, seam / around);
    }
    return worst;
}

// Returns an empty string on success, otherwise a message. The data goes to a ".tmp" neighbour
// that is renamed over the target at the end, so a failed write leaves an existing file as it was.
std::string writeVorbis(const std::filesystem::path& file, const Stereo& a, float quality, int serial) {
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, 2, a.rate, quality) != 0) {
        vorbis_info_clear(&vi);
        return "the Vorbis encoder refused " + std::to_string(a.rate) + " Hz at quality " +
               std::to_string(quality);
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_comment_add_tag(&vc, "ENCODER", "eb-music");
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, serial);

    std::filesystem::path tmp = file;
    tmp += ".tmp";
    std::FILE* out = std::fopen(tmp.c_str(), "wb");
    std::string error;
    if (!out) error = "cannot write " + tmp.string();
    // Does nothing when the file could not be opened, which lets the encoder run through to the
    // shared clean-up below.
    auto write = [&](const ogg_page& pg) {
        if (!out) return;
        if (std::fwrite(pg.header, 1, static_cast<std::size_t>(pg.header_len), out) !=
                static_cast<std::size_t>(pg.header_len) ||
            std::fwrite(pg.body, 1, static_cast<std::size_t>(pg.body_len), out) !=
                static_cast<std::size_t>(pg.body_len))
            error = "cannot write " + tmp.string();
    };
    ogg_packet header, comments, codebooks;
    vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comments);
    ogg_stream_packetin(&os, &codebooks);
    ogg_page og;
    // Flushing forces the three header packets out now, so that audio starts on a fresh page as
    // Vorbis in Ogg requires.
    while (ogg_stream_flush(&os, &og) != 0)
        write(og);

    const std::int64_t chunk = 4096;
    for (std::int64_t at = 0;; at += chunk) {
        std::int64_t count = std::min(chunk, a.frames() - at);
        if (count > 0) {
            float** buf = vorbis_analysis_buffer(&vd, static_cast<int>(count));
            for (std::int64_t i = 0; i < count; ++i) {
                buf[0][i] = a.samples[static_cast<std::size_t>(2 * (at + i))];
                buf[1][i] = a.samples[static_cast<std::size_t>(2 * (at + i) + 1)];
            }
        }
        // A count of 0 tells the encoder that the input has ended, so the loop needs one turn past
        // the data: 10000 frames go in as 4096, 4096, 1808 and 0. Only after draining the blocks
        // of that last turn does it break.
        vorbis_analysis_wrote(&vd, count > 0 ? static_cast<int>(count) : 0);
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet op;
            while (vorbis_bitrate_flushpacket(&vd, &op) == 1) {
                ogg_stream_packetin(&os, &op);
                while (ogg_stream_pageout(&os, &og) != 0)
                    write(og);
            }
        }
        if (count <= 0) break;
    }
    // pageout hands over pages only as they fill up; this forces out the partly filled last one.
    while (ogg_stream_flush(&os, &og) != 0)
        write(og);
    // Torn down in reverse order of set-up, since the block refers to the encoder state and that
    // state to vi.
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    // Buffered data may fail to reach the disk only at fclose, so its result counts as a write
    // error. It stands before the error test so the file is closed after an earlier failure too.
    if (out && std::fclose(out) != 0 && error.empty()) error = "cannot write " + tmp.string();
    if (error.empty()) {
        std::error_code ec;
        std::filesystem::rename(tmp, file, ec);
        if (ec) error = "cannot replace " + file.string() + ": " + ec.message();
    }
    if (!error.empty()) std::filesystem::remove(tmp);
    return error;
}

// Sets error only on failure, so pass in an empty string and test it afterwards.
Stereo readVorbis(const std::filesystem::path& file, std::string& error) {
    Stereo a;
    OggVorbis_File vf;
    if (ov_fopen(file.c_str(), &vf) != 0) {
        error = file.string() + ": not a readable Ogg Vorbis file";
        return a;
    }
    vorbis_info* vi = ov_info(&vf, -1);
    if (!vi || vi->channels != 2) {
        error = file.string() + ": expected two channels";
        ov_clear(&vf);
        return a;
    }
    a.rate = static_cast<int>(vi->rate);
    for (;;) {
        float** pcm = nullptr;
        int section = 0;
        // Returns frames per channel: 0 at the end, negative for bad data. In that case the
        // samples read so far are dropped, so a partial clip is not mistaken for a whole one.
        long got = ov_read_float(&vf, &pcm, 4096, &section);
        if (got == 0) break;
        if (got < 0) {
            error = file.string() + ": damaged Vorbis data";
            a.samples.clear();
            break;
        }
        for (long i = 0; i < got; ++i) {
            a.samples.push_back(pcm[0][i]);
            a.samples.push_back(pcm[1][i]);
        }
    }
    ov_clear(&vf);
    return a;
}

void limitPeaks(Stereo& a, double ceiling) {
    const std::int64_t n = a.frames();
    if (n == 0) return;
    const std::int64_t ahead = a.rate / 200;
    std::vector<double> gain(static_cast<std::size_t>(n), 1.0);
    // The % of a negative number is negative in C++, hence the second step: with n = 100, frame -3
    // becomes 97.
    auto wrap = [n](std::int64_t i) { return static_cast<std::size_t>(((i % n) + n) % n); };
    for (std::int64_t i = 0; i < n; ++i) {
        double peak = std::max(std::abs(a.samples[static_cast<std::size_t>(2 * i)]),
                               std::abs(a.samples[static_cast<std::size_t>(2 * i + 1)]));
        if (peak <= ceiling) continue;
        double g = ceiling / peak;
        // Reach the needed gain by the peak, ramping down over the look-ahead.
        for (std::int64_t k = 0; k <= ahead; ++k) {
            // With a ceiling of 0.8 and a peak of 1.6, g is 0.5: the gain is 1 at the full
            // look-ahead distance, 0.75 halfway and 0.5 on the peak. Where ramps overlap, the
            // lowest gain wins.
            double ramp = 1.0 - (1.0 - g) * static_cast<double>(ahead - k) / static_cast<double>(ahead);
            double& slot = gain[wrap(i - k)];
            slot = std::min(slot, ramp);
        }
    }
    // Recover over about 60 ms, twice round so the seam carries the same envelope.
    const double recover = 1.0 - std::exp(-1.0 / (0.06 * a.rate));
    for (int round = 0; round < 2; ++round)
        for (std::int64_t i = 0; i < n; ++i) {
            double prev = gain[wrap(i - 1)];
            double& g = gain[static_cast<std::size_t>(i)];
            // The gain may rise only by a small share of what it still lacks, but may fall at
            // once, so the ramps laid down above survive.
            g = std::min(g, prev + (1.0 - prev) * recover);
        }
    // Both channels take the same gain, which keeps the stereo balance steady while limiting.
    for (std::int64_t i = 0; i < n; ++i)
        for (int ch = 0; ch < 2; ++ch)
            a.samples[static_cast<std::size_t>(2 * i + ch)] *=
                static_cast<float>(gain[static_cast<std::size_t>(i)]);
}

void addReverb(Stereo& a, double room, double mix) {
    if (mix <= 0) return;
    // Freeverb's tunings at 44.1 kHz, scaled; the right channel a little longer for width.
    const int combs[] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
    const int allpasses[] = {556, 441, 341, 225};
    // A room of 0 to 1 gives feedback of 0.7 to 0.98. It must stay below 1 or the combs would
    // never die away.
    const double scale = a.rate / 44100.0, feedback = 0.7 + 0.28 * room, damp = 0.25;
    const std::int64_t n = a.frames();
    std::vector<float> wet(a.samples.size(), 0.0f);
    for (int ch = 0; ch < 2; ++ch) {
        std::vector<double> acc(static_cast<std::size_t>(n), 0.0);
        for (int len : combs) {
            // The first comb is 1215 frames long on the left at 48 kHz and 1240 on the right.
            std::vector<double> buf(static_cast<std::size_t>(std::lround((len + ch * 23) * scale)), 0.0);
            std::size_t idx = 0;
            double low = 0;
            for (std::int64_t i = 0; i < n; ++i) {
                double out = buf[idx];
                // A one-pole low-pass inside the feedback path, so high notes fade faster than low
                // ones.
                low = out * (1 - damp) + low * damp;
                buf[idx] = a.samples[static_cast<std::size_t>(2 * i + ch)] * 0.015 + low * feedback;
                idx = (idx + 1) % buf.size();
                acc[static_cast<std::size_t>(i)] += out;
            }
        }
        // The combs ran side by side into acc; these run one after another, each rewriting acc in
        // place.
        for (int len : allpasses) {
            std::vector<double> buf(static_cast<std::size_t>(std::lround((len + ch * 23) * scale)), 0.0);
            std::size_t idx = 0;
            for (std::int64_t i = 0; i < n; ++i) {
                double in = acc[static_cast<std::size_t>(i)], b = buf[idx];
                buf[idx] = in + b * 0.5;
                acc[static_cast<std::size_t>(i)] = b - in;
                idx = (idx + 1) % buf.size();
            }
        }
        for (std::int64_t i = 0; i < n; ++i)
            wet[static_cast<std::size_t>(2 * i + ch)] = static_cast<float>(acc[static_cast<std::size_t>(i)]);
    }
    // A mix of 0.4 keeps 0.8 of the dry signal and adds 1.2 times the wet one. The length does not
    // grow, so a tail running past the end is cut.
    for (std::size_t i = 0; i < a.samples.size(); ++i)
        a.samples[i] = static_cast<float>(a.samples[i] * (1.0 - mix * 0.5) + wet[i] * mix * 3.0);
}

} // namespace eb::music
