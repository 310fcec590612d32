/*
 * Renders one Sound into mono float samples. Each layer gets its own Voice, which chains
 * oscillator, filters and envelope, and is summed into a shared buffer. Echo, DC removal, peak
 * scaling and a closing fade then run over the whole buffer in that order; scaling follows the
 * steps that change the peak. In a loop, tails and echoes wrap by taking positions modulo the
 * buffer length, and the fade is left out.
 */
#include "tools/sfx/synth.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace eb::sfx {

namespace {

constexpr double kTau = 2.0 * std::numbers::pi;
// Shortest edges allowed, so that no layer starts or stops with a click.
constexpr double kMinAttack = 0.0005;
constexpr double kMinRelease = 0.002;

// xorshift32: the same noise on every machine and compiler.
struct Rng {
    // Must start non-zero: xorshift turns 0 into 0, so the noise would be one constant.
    std::uint32_t state;
    std::uint32_t bits() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    double unit() { return (bits() >> 8) * (1.0 / 16777216.0); } // [0, 1)
    double signedUnit() { return unit() * 2.0 - 1.0; }           // [-1, 1)
};

// Second-order low- or high-pass (the usual RBJ cookbook biquad).
class Biquad {
public:
    // Recomputes only the coefficients; the state in z1_ and z2_ carries on, so a moving cutoff
    // does not restart the filter. q must not be 0.
    void set(bool highPass, double cutoff, double q, double sampleRate) {
        // The cap stays below half the sample rate, where the formulas break down: 19845 Hz at
        // 44100.
        double w = kTau * std::min(cutoff, 0.45 * sampleRate) / sampleRate;
        double cs = std::cos(w);
        double alpha = std::sin(w) / (2.0 * q);
        double a0 = 1.0 + alpha;
        double edge = highPass ? (1.0 + cs) / 2.0 : (1.0 - cs) / 2.0;
        b0_ = edge / a0;
        b1_ = (highPass ? -2.0 * edge : 2.0 * edge) / a0;
        b2_ = edge / a0;
        a1_ = -2.0 * cs / a0;
        a2_ = (1.0 - alpha) / a0;
    }
    double process(double x) {
        double y = b0_ * x + z1_;
        z1_ = b1_ * x - a1_ * y + z2_;
        z2_ = b2_ * x - a2_ * y;
        return y;
    }

private:
    double b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0, z1_ = 0, z2_ = 0;
};

// Removes the step that a naive saw or square has at each wrap, which would
// otherwise alias into audible whistles at high pitches.
double polyBlep(double phase, double dt) {
    // Rises from -1 to 0 just after the wrap and from 0 to 1 just before it. A saw subtracts this,
    // so both sides of its jump meet at 0. With dt 0 neither branch divides.
    if (phase < dt) {
        double t = phase / dt;
        return t + t - t * t - 1.0;
    }
    if (phase > 1.0 - dt) {
        double t = (phase - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

// Attack and release are quarter sines: where a loop's release wraps onto an
// attack of the same length, the two add up to constant power.
double envelope(const Adsr& e, double t, double gate) {
    double attack = std::max(e.attack, kMinAttack);
    // Level while the gate is open. The release starts from held(gate), so a note cut short in its
    // attack fades from the level it had reached: attack 0.01 and gate 0.005 give sin(pi/4), about
    // 0.71.
    auto held = [&](double u) {
        if (u < attack) return std::sin(0.5 * std::numbers::pi * u / attack);
        u -= attack;
        if (u < e.decay) {
            double k = 1.0 - u / e.decay;
            return e.sustain + (1.0 - e.sustain) * k * k;
        }
        return e.sustain;
    };
    if (t < gate) return held(t);
    double release = std::max(e.release, kMinRelease);
    double u = (t - gate) / release;
    return u >= 1.0 ? 0.0 : held(gate) * std::cos(0.5 * std::numbers::pi * u);
}

// Plays one layer. Phase, noise and filter state advance with each call, so sample() has to be
// called with i = 0, 1, 2 and so on, without gaps.
class Voice {
public:
    Voice(const Layer& layer, int sampleRate) : l_(layer), sr_(sampleRate), rng_{layer.seed} {
        // Start where each wave crosses zero.
        if (l_.wave == Wave::Saw) phase_ = 0.5;
        if (l_.wave == Wave::Triangle) phase_ = 0.25;
        held_ = rng_.signedUnit();
    }

    // Uses the same release minimum as envelope(), so the voice ends where its level reaches zero.
    double length() const { return l_.gate + std::max(l_.env.release, kMinRelease); }

    double sample(std::size_t i) {
        double t = static_cast<double>(i) / sr_;
        double f = l_.freq.at(t, length());
        if (l_.vibrato.depth > 0.0) {
            double fadeIn = std::clamp((t - l_.vibrato.delay) / 0.1, 0.0, 1.0);
            f *= std::pow(2.0, l_.vibrato.depth / 12.0 * fadeIn * std::sin(kTau * l_.vibrato.rate * t));
        }
        double dt = std::min(f, 0.49 * sr_) / sr_;
        double s = oscillate(dt);
        phase_ += dt;
        phase_ -= std::floor(phase_);

        // i = 0 passes the test, so the filters have their coefficients before the first sample
        // goes through.
        if (i % 16 == 0) { // cutoff sweeps are slow; no need to redo the maths every sample
            if (l_.lowpass.on) low_.set(false, l_.lowpass.cutoff.at(t, length()), l_.lowpass.q, sr_);
            if (l_.highpass.on) high_.set(true, l_.highpass.cutoff.at(t, length()), l_.highpass.q, sr_);
        }
        if (l_.lowpass.on) s = low_.process(s);
        if (l_.highpass.on) s = high_.process(s);
        return s * envelope(l_.env, t, l_.gate) * l_.gain;
    }

private:
    double oscillate(double dt) {
        switch (l_.wave) {
        case Wave::Sine:
            return std::sin(kTau * phase_);
        case Wave::Triangle:
            return 1.0 - 4.0 * std::abs(phase_ - 0.5);
        case Wave::Saw:
            return 2.0 * phase_ - 1.0 - polyBlep(phase_, dt);
        case Wave::Square: {
            // Phase counted from the falling edge, wrapped into [0, 1), so polyBlep can smooth
            // that edge as well: with duty 0.5, phase 0.25 becomes 0.75.
            double fall = phase_ - l_.duty;
            if (fall < 0.0) fall += 1.0;
            return (phase_ < l_.duty ? 1.0 : -1.0) + polyBlep(phase_, dt) - polyBlep(fall, dt);
        }
        case Wave::Noise:
            if (dt <= 0.0) return rng_.signedUnit();
            if (phase_ + dt >= 1.0) held_ = rng_.signedUnit(); // sample and hold: chip-style pitched noise
            return held_;
        case Wave::Crackle:
            // Sparse pops, each a few milliseconds of decaying noise.
            if (rng_.unit() < l_.density / sr_) {
                double u = rng_.unit();
                pop_ = 0.25 + 0.75 * u * u;
                double tau = 0.0004 + 0.0025 * rng_.unit();
                popDecay_ = std::exp(-1.0 / (tau * sr_));
            }
            pop_ *= popDecay_;
            return pop_ * rng_.signedUnit();
        }
        return 0.0;
    }

    const Layer& l_;
    double sr_;
    Rng rng_;
    double phase_ = 0.0;
    double held_ = 0.0;
    double pop_ = 0.0;
    double popDecay_ = 0.0;
    Biquad low_;
    Biquad high_;
};

void addLayer(const Layer& layer, int sampleRate, bool loop, std::vector<float>& mix) {
    Voice voice(layer, sampleRate);
    const auto count = static_cast<std::size_t>(std::ceil(voice.length() * sampleRate));
    const auto first = static_cast<std::size_t>(std::lround(layer.start * sampleRate));
    const std::size_t n = mix.size();
    for (std::size_t i = 0; i < count; i++) {
        // A loop wraps a long tail as often as needed; otherwise the tail is cut at the end of the
        // buffer. n must not be 0, which render() ensures.
        std::size_t at = first + i;
        if (loop)
            at %= n;
        else if (at >= n)
            break;
        mix[at] += static_cast<float>(voice.sample(i));
    }
}

// Builds the echoes apart from the dry mix and adds them last. With a delay of 11025 samples,
// feedback 0.5 and mix 0.4, a click of 1 returns as 0.4, 0.2 and 0.1 at 11025, 22050 and 33075.
void addEcho(const Echo& echo, int sampleRate, bool loop, std::vector<float>& mix) {
    const auto delay = static_cast<std::size_t>(std::lround(echo.delay * sampleRate));
    const std::size_t n = mix.size();
    if (echo.mix <= 0.0 || delay == 0 || (delay >= n && !loop)) return;
    std::vector<float> wet(n, 0.0f);
    // A loop's echoes wrap round; a few passes let the feedback settle.
    const int passes = loop ? 4 : 1;
    for (int pass = 0; pass < passes; pass++) {
        for (std::size_t i = 0; i < n; i++) {
            // n is added before subtracting because the indices are unsigned: n 100, delay 30 and
            // i 10 give 80.
            std::size_t from;
            if (i >= delay)
                from = i - delay;
            else if (loop)
                from = (i + n - delay % n) % n;
            else
                continue;
            wet[i] = mix[from] + static_cast<float>(echo.feedback) * wet[from];
        }
    }
    for (std::size_t i = 0; i < n; i++)
        mix[i] += static_cast<float>(echo.mix) * wet[i];
}

void removeDc(bool loop, int sampleRate, std::vector<float>& mix) {
    if (loop) { // a filter's start-up would break the seam, so take the mean out instead
        double mean = 0.0;
        for (float s : mix)
            mean += s;
        mean /= static_cast<double>(mix.size());
        for (float& s : mix)
            s = static_cast<float>(s - mean);
        return;
    }
    // Pole of a high-pass near 20 Hz, about 0.997 at 44100. A steady input cancels in s - x1, and
    // what is left in y1 dies away.
    const double r = 1.0 - kTau * 20.0 / sampleRate;
    double x1 = 0.0, y1 = 0.0;
    for (float& s : mix) {
        double y = s - x1 + r * y1;
        x1 = s;
        y1 = y;
        s = static_cast<float>(y);
    }
}

} // namespace

std::vector<float> render(const Sound& sound) {
    const int sr = sound.sampleRate;
    std::vector<float> mix(static_cast<std::size_t>(std::lround(sound.duration * sr)), 0.0f);
    if (mix.empty()) return mix;
    for (const Layer& layer : sound.layers)
        addLayer(layer, sr, sound.loop, mix);
    addEcho(sound.echo, sr, sound.loop, mix);
    removeDc(sound.loop, sr, mix);

    float peak = 0.0f;
    for (float s : mix)
        peak = std::max(peak, std::abs(s));
    // Silence has no peak to scale by.
    if (peak <= 0.0f) return mix;
    const float scale = static_cast<float>(sound.peak) / peak;
    for (float& s : mix)
        s *= scale;

    if (!sound.loop) {
        // Raised-cosine fade-out: whatever is still sounding ends without a click.
        const auto fade = std::min(mix.size(), static_cast<std::size_t>(sound.fadeOut * sr) + 1);
        // Runs backwards from the last sample, whose gain is 0. The + 1 above keeps fade at least
        // 1, so even fadeOut 0 ends on silence.
        for (std::size_t i = 0; i < fade; i++) {
            double k = static_cast<double>(i) / static_cast<double>(fade);
            mix[mix.size() - 1 - i] *= static_cast<float>(0.5 - 0.5 * std::cos(std::numbers::pi * k));
        }
    }
    return mix;
}

} // namespace eb::sfx
