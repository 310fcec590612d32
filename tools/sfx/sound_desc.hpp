#pragma once
// What a sound is made of, as read from the description file (sounds.json).
// docs/assets.md explains the file format.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace eb::sfx {

enum class Wave { Sine, Square, Saw, Triangle, Noise, Crackle };
enum class Curve { Linear, Exponential };

// A value that moves from `start` to `end` over `time` seconds and then holds.
struct Sweep {
    double start = 0.0;
    double end = 0.0;
    Curve curve = Curve::Exponential;
    double time = 0.0; // 0: over the whole layer

    double at(double t, double layerLength) const;
};

struct Adsr {
    double attack = 0.005;
    double decay = 0.1;
    double sustain = 1.0;
    double release = 0.05;
};

struct Filter {
    bool on = false;
    Sweep cutoff; // Hz
    double q = 0.707;
};

struct Vibrato {
    double rate = 0.0;  // Hz
    double depth = 0.0; // semitones
    double delay = 0.0; // seconds before it fades in
};

struct Layer {
    Wave wave = Wave::Sine;
    Sweep freq; // Hz; for noise the sample-and-hold rate, 0 for white noise
    Adsr env;
    Filter lowpass;
    Filter highpass;
    Vibrato vibrato;
    double gain = 1.0;
    double start = 0.0;     // seconds into the sound
    double gate = 0.0;      // seconds held before the release
    double duty = 0.5;      // square only
    double density = 30;    // crackle only: pops per second
    std::uint32_t seed = 0; // 0: derived from the sound's name
};

struct Echo {
    double delay = 0.0;
    double feedback = 0.0;
    double mix = 0.0;
};

struct Sound {
    std::string name;
    int sampleRate = 44100;
    double duration = 0.0;
    double peak = 0.89;    // normalised to this peak (-1 dBFS by default)
    double fadeOut = 0.01; // seconds; loops get none
    bool loop = false;     // tails wrap round to the start so the file repeats seamlessly
    Echo echo;
    std::vector<Layer> layers; // note lists are already expanded into layers
};

struct DescriptionError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Parses the whole description. Throws DescriptionError naming the file and
// the place of the first problem.
std::vector<Sound> parseDescription(const std::string& text, const std::string& fileName);

// Frequency of a note name such as "A4", "C#5" or "Bb2"; 0 when it is not one.
double noteFrequency(const std::string& name);

} // namespace eb::sfx
