/*
 * Parses a JSON sound description into Sound values for the renderer. parseDescription walks the
 * list of sounds and hands each entry to readSound, which gathers layers from two sources: those
 * written out directly, and those expandTrack makes from note lists and instruments. Node wraps
 * each JSON value with its location, so range, type and spelling errors name the exact place, and
 * reading stops at the first one. Defaults that depend on the whole sound, namely seeds and gates,
 * are filled in last, once the layer list and the duration are known.
 */
#include "tools/sfx/sound_desc.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <map>
#include <set>
#include <sstream>

namespace eb::sfx {

using nlohmann::json;

// The sweep runs over its own time if one is set, otherwise over the whole layer, and holds its
// end value afterwards. Halfway from 880 to 220, the exponential curve gives 880 * 0.25^0.5 = 440
// and the linear one 550.
double Sweep::at(double t, double layerLength) const {
    double span = time > 0.0 ? time : layerLength;
    // A sweep with no span at all jumps straight to its end value instead of dividing by zero.
    double u = span > 0.0 ? std::clamp(t / span, 0.0, 1.0) : 1.0;
    // An exponential curve needs a ratio of two positive values, so a sweep that touches zero
    // falls back to linear.
    if (curve == Curve::Linear || start <= 0.0 || end <= 0.0) return start + (end - start) * u;
    return start * std::pow(end / start, u);
}

// Returns the equal-tempered frequency with A4 at 440 Hz, or 0 for text that is not a note. A4
// gives 12 * (4 + 1) + 9 = 69 and so 440 Hz; C4 gives 60, about 261.6 Hz. Octaves change at C,
// which is why A and B have the highest values in the table. Cb4 counts as -1 and correctly lands
// on B3.
double noteFrequency(const std::string& name) {
    static const int kSemitone[] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G
    if (name.size() < 2 || name[0] < 'A' || name[0] > 'G') return 0.0;
    int semitone = kSemitone[name[0] - 'A'];
    std::size_t i = 1;
    if (name[i] == '#')
        semitone++, i++;
    else if (name[i] == 'b')
        semitone--, i++;
    // Exactly one octave digit must remain. For "C#" the index is already at the end, and the
    // length test fails before the missing digit is looked at.
    if (i + 1 != name.size() || name[i] < '0' || name[i] > '8') return 0.0;
    int midi = 12 * (name[i] - '0' + 1) + semitone;
    return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

namespace {

// A value in the description together with where it is, so that every error
// can point at the exact place.
class Node {
public:
    // The value and the file name are held by reference, so both must outlive the node;
    // parseDescription keeps them for the whole parse. The location is an own copy.
    Node(const json& value, std::string where, const std::string& file)
        : value_(value), where_(std::move(where)), file_(file) {}

    // Builds messages such as: sfx.json: sounds[0] "jump" > layers[1] > gain: expected a number.
    // The at() functions add one piece of that path per level.
    [[noreturn]] void fail(const std::string& what) const {
        throw DescriptionError(file_ + ": " + (where_.empty() ? "" : where_ + ": ") + what);
    }

    const json& value() const { return value_; }
    bool has(const char* key) const { return value_.contains(key); }

    Node at(const char* key) const {
        if (!value_.contains(key)) fail(std::string("missing \"") + key + "\"");
        return Node(value_.at(key), where_.empty() ? key : where_ + " > " + key, file_);
    }
    // The index is not checked against the list here with a located message, so callers stay below
    // size().
    Node at(std::size_t index, const std::string& label = "") const {
        std::string where = where_ + "[" + std::to_string(index) + "]";
        if (!label.empty()) where += " \"" + label + "\"";
        return Node(value_.at(index), where, file_);
    }

    // Refuses keys outside the list, since a misspelled optional key would otherwise be ignored
    // and its default used unnoticed. Returns the node itself to allow chaining.
    const Node& object(std::initializer_list<const char*> allowed) const {
        if (!value_.is_object()) fail("expected an object");
        for (const auto& item : value_.items()) {
            bool known = std::any_of(allowed.begin(), allowed.end(),
                                     [&](const char* key) { return item.key() == key; });
            if (!known) {
                std::string list;
                for (const char* key : allowed)
                    list += std::string(list.empty() ? "" : ", ") + key;
                fail("unknown key \"" + item.key() + "\" (expected one of: " + list + ")");
            }
        }
        return *this;
    }
    const Node& array() const {
        if (!value_.is_array()) fail("expected a list");
        return *this;
    }
    std::size_t size() const { return value_.size(); }

    // Both limits are inclusive.
    double number(double lo, double hi) const {
        if (!value_.is_number()) fail("expected a number");
        double v = value_.get<double>();
        if (v < lo || v > hi) {
            std::ostringstream msg;
            msg << v << " is out of range (" << lo << " to " << hi << ")";
            fail(msg.str());
        }
        return v;
    }
    // The fallback is not checked against the range. readLayer relies on this: its gate may
    // default to -1, which a description cannot contain.
    double number(const char* key, double fallback, double lo, double hi) const {
        return has(key) ? at(key).number(lo, hi) : fallback;
    }
    std::string text() const {
        if (!value_.is_string()) fail("expected a string");
        return value_.get<std::string>();
    }
    std::string text(const char* key, const std::string& fallback) const {
        return has(key) ? at(key).text() : fallback;
    }
    bool flag(const char* key, bool fallback) const {
        if (!has(key)) return fallback;
        Node n = at(key);
        if (!n.value_.is_boolean()) n.fail("expected true or false");
        return n.value_.get<bool>();
    }
    template <typename E> E choice(const std::map<std::string, E>& names) const {
        std::string name = text();
        auto it = names.find(name);
        if (it != names.end()) return it->second;
        std::string list;
        for (const auto& entry : names)
            list += std::string(list.empty() ? "" : ", ") + entry.first;
        // fail() does not return, so no value is needed after it. The names are listed
        // alphabetically, as the map sorts them.
        fail("unknown value \"" + name + "\" (expected one of: " + list + ")");
    }

private:
    const json& value_;
    std::string where_;
    const std::string& file_;
};

constexpr double kMaxSeconds = 120.0;
constexpr double kMaxHz = 48000.0;

// Accepts a plain number as shorthand for a constant value, or an object. In an object, "end"
// defaults to "start", so {"start": 800} is constant too. The limits apply to both ends. isFilter
// merely permits the key "q", which readFilter reads itself.
Sweep readSweep(const Node& n, double lo, double hi, bool isFilter = false) {
    Sweep s;
    if (n.value().is_number()) {
        s.start = s.end = n.number(lo, hi);
        return s;
    }
    if (isFilter)
        n.object({"start", "end", "curve", "time", "q"});
    else
        n.object({"start", "end", "curve", "time"});
    s.start = n.at("start").number(lo, hi);
    s.end = n.number("end", s.start, lo, hi);
    s.time = n.number("time", 0.0, 0.0, kMaxSeconds);
    if (n.has("curve"))
        s.curve = n.at("curve").choice<Curve>({{"linear", Curve::Linear}, {"exp", Curve::Exponential}});
    return s;
}

// The presence of the key switches the filter on. Written as a plain number, it is a fixed cutoff
// with the default q.
Filter readFilter(const Node& n) {
    Filter f;
    f.on = true;
    f.cutoff = readSweep(n, 10.0, kMaxHz, true);
    if (n.value().is_object()) f.q = n.number("q", f.q, 0.1, 20.0);
    return f;
}

std::uint32_t hashName(const std::string& s) {
    std::uint32_t h = 2166136261u; // FNV-1a
    // Going through unsigned char keeps bytes above 127 from being sign-extended, so the hash does
    // not depend on whether char is signed.
    for (unsigned char c : s)
        h = (h ^ c) * 16777619u;
    return h;
}

// Reads a layer for a sound or for an instrument. In an instrument, freq is later multiplied by
// the note's frequency, so 1 means the written pitch and 2 an octave above it.
Layer readLayer(const Node& n) {
    n.object({"wave", "freq", "adsr", "lowpass", "highpass", "vibrato", "gain", "start", "gate", "duty",
              "density", "seed"});
    Layer l;
    l.wave = n.at("wave").choice<Wave>({{"sine", Wave::Sine},
                                        {"square", Wave::Square},
                                        {"saw", Wave::Saw},
                                        {"triangle", Wave::Triangle},
                                        {"noise", Wave::Noise},
                                        {"crackle", Wave::Crackle}});
    // Noise and crackle may leave out freq or set it to 0; the other waves must have one, and it
    // must be above zero.
    bool pitched = l.wave != Wave::Noise && l.wave != Wave::Crackle;
    if (pitched)
        l.freq = readSweep(n.at("freq"), 0.001, kMaxHz);
    else if (n.has("freq"))
        l.freq = readSweep(n.at("freq"), 0.0, kMaxHz);
    if (n.has("adsr")) {
        Node e = n.at("adsr");
        e.object({"attack", "decay", "sustain", "release"});
        l.env.attack = e.number("attack", l.env.attack, 0.0, kMaxSeconds);
        l.env.decay = e.number("decay", l.env.decay, 0.0, kMaxSeconds);
        l.env.sustain = e.number("sustain", l.env.sustain, 0.0, 1.0);
        l.env.release = e.number("release", l.env.release, 0.0, kMaxSeconds);
    }
    if (n.has("lowpass")) l.lowpass = readFilter(n.at("lowpass"));
    if (n.has("highpass")) l.highpass = readFilter(n.at("highpass"));
    if (n.has("vibrato")) {
        Node v = n.at("vibrato");
        v.object({"rate", "depth", "delay"});
        l.vibrato.rate = v.at("rate").number(0.0, 100.0);
        l.vibrato.depth = v.at("depth").number(0.0, 24.0);
        l.vibrato.delay = v.number("delay", 0.0, 0.0, kMaxSeconds);
    }
    l.gain = n.number("gain", 1.0, 0.0, 10.0);
    l.start = n.number("start", 0.0, 0.0, kMaxSeconds);
    // -1 marks a gate that was not given; readSound replaces it once the duration is known.
    l.gate = n.number("gate", -1.0, 0.0, kMaxSeconds);
    l.duty = n.number("duty", 0.5, 0.01, 0.99);
    l.density = n.number("density", l.density, 0.1, 5000.0);
    // The range starts at 1 because readSound takes a seed of 0 to mean that none was given.
    if (n.has("seed")) l.seed = static_cast<std::uint32_t>(n.at("seed").number(1.0, 4294967295.0));
    return l;
}

std::vector<Layer> readLayers(const Node& list) {
    list.array();
    if (list.size() == 0) list.fail("needs at least one layer");
    std::vector<Layer> layers;
    for (std::size_t i = 0; i < list.size(); i++)
        layers.push_back(readLayer(list.at(i)));
    return layers;
}

// Turns one track's note list into layers: each note plays every layer of the
// instrument with its frequencies scaled by the note's pitch.
double expandTrack(const Node& n, const std::map<std::string, std::vector<Layer>>& instruments, double bpm,
                   double stepsPerBeat, std::vector<Layer>& out) {
    // The length returned at the end covers the written steps times the repeats; releases that
    // ring on past the last step are not included.
    n.object({"instrument", "notes", "gain", "steps_per_beat", "gate", "transpose", "repeat"});
    Node which = n.at("instrument");
    auto inst = instruments.find(which.text());
    if (inst == instruments.end()) which.fail("no instrument named \"" + which.text() + "\"");
    double gain = n.number("gain", 1.0, 0.0, 10.0);
    // Seconds per step: at 120 bpm and 4 steps per beat, 60 / 120 / 4 = 0.125. A track's own
    // steps_per_beat overrides the one of the sound.
    double step = 60.0 / bpm / n.number("steps_per_beat", stepsPerBeat, 1.0, 64.0);
    double gateRatio = n.number("gate", 0.9, 0.05, 1.0);
    // Semitones become a frequency factor: 12 gives 2, -12 gives 0.5.
    double transpose = std::pow(2.0, n.number("transpose", 0.0, -48.0, 48.0) / 12.0);
    int repeat = static_cast<int>(n.number("repeat", 1.0, 1.0, 1000.0));

    Node notes = n.at("notes");
    std::string all;
    if (notes.value().is_string())
        all = notes.text();
    else
        for (std::size_t i = 0; i < notes.array().size(); i++) {
            // The space keeps the last token of one entry from merging with the first of the next.
            // Steps are counted on across entries.
            all += ' ';
            all += notes.at(i).text();
        }

    // Bar lines are dropped before steps are numbered, so they take no time and do not count in
    // error messages.
    std::vector<std::string> tokens;
    std::istringstream in(all);
    for (std::string tok; in >> tok;)
        if (tok != "|") tokens.push_back(tok);

    struct Note {
        double hz;
        std::size_t first;
        std::size_t steps;
    };
    std::vector<Note> played;
    for (std::size_t i = 0; i < tokens.size(); i++) {
        const std::string& tok = tokens[i];
        // A rest needs no entry, as the index i moves on and places the following note.
        if (tok == ".") continue;
        // A hold must directly follow its note. In "C4 - . -" the first hold extends C4 to 2
        // steps; at the second one, first + steps is 2 but i is 3, so it is an error at step 4.
        if (tok == "-") {
            if (played.empty() || played.back().first + played.back().steps != i)
                notes.fail("\"-\" at step " + std::to_string(i + 1) + " holds no note");
            played.back().steps++;
            continue;
        }
        double hz = noteFrequency(tok);
        if (hz <= 0.0) {
            std::ostringstream msg;
            msg << '"' << tok << "\" at step " << i + 1
                << " is not a note (like C4, F#3, Bb5), \"-\" (hold) or \".\" (rest)";
            notes.fail(msg.str());
        }
        played.push_back({hz * transpose, i, 1});
    }

    // All tokens count, trailing rests included, so a repeat starts after the full written length
    // and not after the last note.
    double trackLength = static_cast<double>(tokens.size()) * step;
    for (int r = 0; r < repeat; r++) {
        for (const Note& note : played) {
            // The copy is intended: the scaling below must not reach the instrument, which the
            // next note starts from again.
            for (Layer l : inst->second) {
                l.freq.start *= note.hz;
                l.freq.end *= note.hz;
                // Adding keeps the layer's own offset within the instrument. With 16 steps of
                // 0.125 s, a note at index 4 starts at 0.5 s in the first pass and at 2.5 s in the
                // second.
                l.start += r * trackLength + static_cast<double>(note.first) * step;
                // Replaces any gate set in the instrument. A note of 2 steps of 0.125 s at ratio
                // 0.9 is held for 0.225 s.
                l.gate = static_cast<double>(note.steps) * step * gateRatio;
                l.gain *= gain;
                out.push_back(l);
            }
        }
    }
    return trackLength * repeat;
}

// The order matters: the layers must be complete before the duration is settled, and both before
// the loop at the end fills in seeds and gates.
Sound readSound(const Node& n) {
    n.object({"name", "duration", "sample_rate", "peak", "fade_out", "loop", "echo", "layers", "bpm",
              "steps_per_beat", "instruments", "tracks"});
    Sound s;
    s.name = n.at("name").text();
    // The name becomes a file name in eb-sfx, hence the refused characters.
    if (s.name.empty() || s.name.find_first_of("/\\. ") != std::string::npos)
        n.at("name").fail("a sound name must be non-empty, without spaces, dots or slashes");
    s.sampleRate = static_cast<int>(n.number("sample_rate", 44100, 8000, 96000));
    s.peak = n.number("peak", s.peak, 0.01, 1.0);
    s.fadeOut = n.number("fade_out", s.fadeOut, 0.0, 10.0);
    s.loop = n.flag("loop", false);
    if (n.has("echo")) {
        Node e = n.at("echo");
        e.object({"delay", "feedback", "mix"});
        s.echo.delay = e.at("delay").number(0.001, 5.0);
        s.echo.feedback = e.number("feedback", 0.3, 0.0, 0.95);
        s.echo.mix = e.number("mix", 0.3, 0.0, 1.0);
    }

    std::uint32_t seed = hashName(s.name);
    // Direct layers come first in the list, so adding tracks does not shift their indices and with
    // them their default seeds.
    if (n.has("layers")) s.layers = readLayers(n.at("layers"));

    double tracksLength = 0.0;
    if (n.has("tracks")) {
        double bpm = n.at("bpm").number(20.0, 400.0);
        double stepsPerBeat = n.number("steps_per_beat", 4.0, 1.0, 64.0);
        std::map<std::string, std::vector<Layer>> instruments;
        Node inst = n.at("instruments");
        if (!inst.value().is_object()) inst.fail("expected an object of named layer lists");
        for (const auto& item : inst.value().items())
            instruments[item.key()] = readLayers(inst.at(item.key().c_str()));
        Node tracks = n.at("tracks");
        tracks.array();
        // The longest track sets the length; shorter ones are not repeated to fill it.
        for (std::size_t i = 0; i < tracks.size(); i++)
            tracksLength =
                std::max(tracksLength, expandTrack(tracks.at(i), instruments, bpm, stepsPerBeat, s.layers));
    }
    if (s.layers.empty()) n.fail("has neither \"layers\" nor notes in \"tracks\"");

    // An explicit duration wins over the length of the tracks. Without tracks it is required, and
    // at() reports it as missing.
    if (n.has("duration") || tracksLength <= 0.0)
        s.duration = n.at("duration").number(0.001, kMaxSeconds);
    else
        s.duration = tracksLength;

    for (std::size_t i = 0; i < s.layers.size(); i++) {
        Layer& l = s.layers[i];
        // The default seed depends on the sound's name and the layer's index, so rendering starts
        // from the same seeds in each run, while renaming a sound changes them. The multiplier is
        // odd, so different indices give different seeds even after 32-bit wraparound.
        if (l.seed == 0) l.seed = seed + static_cast<std::uint32_t>(i) * 2654435761u;
        // The sum can wrap round to exactly 0, so it is tested again.
        if (l.seed == 0) l.seed = 1; // xorshift stays at zero forever
        // Without a gate a layer is held so that its release ends with the
        // sound; in a loop the release wraps round instead.
        if (l.gate < 0.0) l.gate = std::max(0.0, s.duration - l.start - (s.loop ? 0.0 : l.env.release));
    }
    return s;
}

} // namespace

// Returns the sounds in file order; an empty list gives an empty result. Syntax errors are
// rethrown as DescriptionError so that they carry the file name like the others.
std::vector<Sound> parseDescription(const std::string& text, const std::string& fileName) {
    json doc;
    try {
        doc = json::parse(text);
    } catch (const json::parse_error& e) {
        throw DescriptionError(fileName + ": not valid JSON: " + e.what());
    }
    Node root(doc, "", fileName);
    root.object({"sounds"});
    Node list = root.at("sounds");
    list.array();
    std::vector<Sound> sounds;
    std::set<std::string> names;
    for (std::size_t i = 0; i < list.size(); i++) {
        const json& entry = list.value()[i];
        // The label is read leniently because it only decorates error locations; a missing or
        // wrongly typed name leaves it empty, and readSound then reports the real error.
        std::string label = entry.is_object() && entry.contains("name") && entry["name"].is_string()
                                ? entry["name"].get<std::string>()
                                : "";
        Node node = list.at(i, label);
        sounds.push_back(readSound(node));
        // Names must be unique because eb-sfx selects sounds by name and names its output files
        // after them.
        if (!names.insert(sounds.back().name).second) node.fail("the name \"" + label + "\" is used twice");
    }
    return sounds;
}

} // namespace eb::sfx
