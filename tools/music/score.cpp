/*
 * Reads a JSON score and flattens it into a list of notes timed in steps. Instruments get their
 * channels first, then sections resolve their parts to those instruments and to pattern names, and
 * finally the form is walked to lay the sections end to end. Pattern text is parsed only when the
 * form first plays it, so notation errors in an unplayed pattern go unreported. The first error
 * ends the parse with a ScoreError that names the place. Conversion from steps to audio frames is
 * left to the end of the file and the renderer.
 */
#include "tools/music/score.hpp"

#include <nlohmann/json.hpp>

#include <cctype>
#include <cmath>
#include <map>
#include <sstream>

namespace eb::music {

using Json = nlohmann::json;

namespace {

// The path to the value being read, kept as a stack for error messages. A bad volume reads like
// "a.json: instruments > lead > volume: must be 0 to 127". fail does not return, so callers need
// no code after it.
class Place {
public:
    explicit Place(std::string file) : file_(std::move(file)) {}
    void push(const std::string& s) { parts_.push_back(s); }
    void pop() { parts_.pop_back(); }
    [[noreturn]] void fail(const std::string& what) const {
        std::string where = file_ + ":";
        for (std::size_t i = 0; i < parts_.size(); ++i)
            where += (i ? " > " : " ") + parts_[i];
        throw ScoreError(where + ": " + what);
    }

private:
    std::string file_;
    std::vector<std::string> parts_;
};

// Pushes a name for as long as the block lasts, also when an exception leaves it. Copying is
// forbidden so that each push is matched by one pop.
struct Scope {
    Place& p;
    Scope(Place& place, const std::string& s) : p(place) { p.push(s); }
    ~Scope() { p.pop(); }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;
};

// A missing key returns def without a range check, which lets a caller pass a default outside lo
// to hi to detect absence. A value such as 4.0 is refused because JSON stores it as a float.
int intIn(const Json& j, const char* key, int def, int lo, int hi, Place& p) {
    auto it = j.find(key);
    if (it == j.end()) return def;
    Scope s(p, key);
    if (!it->is_number_integer()) p.fail("expected a whole number");
    // Read wide and narrowed only after the range check, so a large number is rejected and not cut
    // down to a valid one.
    long long v = it->get<long long>();
    if (v < lo || v > hi) p.fail("must be " + std::to_string(lo) + " to " + std::to_string(hi));
    return static_cast<int>(v);
}

double numberIn(const Json& j, const char* key, double def, double lo, double hi, Place& p) {
    auto it = j.find(key);
    if (it == j.end()) return def;
    Scope s(p, key);
    if (!it->is_number()) p.fail("expected a number");
    double v = it->get<double>();
    // Written as a negated test so that NaN would fail too.
    if (!(v >= lo && v <= hi)) p.fail("must be between " + std::to_string(lo) + " and " + std::to_string(hi));
    return v;
}

// Returns a reference into j, so the document must outlive it. The key is not pushed; the message
// names the enclosing place.
const Json& member(const Json& j, const char* key, Place& p) {
    auto it = j.find(key);
    if (it == j.end()) p.fail(std::string("missing \"") + key + "\"");
    return *it;
}

// General MIDI percussion keys by short name.
const std::map<std::string, int>& drumKeys() {
    static const std::map<std::string, int> keys{
        {"k", 36},  {"k2", 35}, {"s", 38},  {"rim", 37}, {"cl", 39}, {"h", 42},   {"ph", 44},  {"o", 46},
        {"t1", 50}, {"t2", 47}, {"t3", 43}, {"c", 49},   {"c2", 57}, {"r", 51},   {"rb", 53},  {"tb", 54},
        {"cb", 56}, {"sh", 70}, {"cg", 63}, {"cg2", 64}, {"bo", 60}, {"bo2", 61}, {"tri", 81}, {"wb", 76}};
    return keys;
}

// "C4" is middle C (60); sharps with '#', flats with 'b'.
int noteKey(const std::string& t, Place& p) {
    // Indexed from A, but semitones count from C, where the octave number changes, so A is 9 and C
    // is 0.
    static const int base[] = {9, 11, 0, 2, 4, 5, 7}; // A B C D E F G
    if (t.empty() || t[0] < 'A' || t[0] > 'G') p.fail("\"" + t + "\" is not a note (C4, F#3, Bb5)");
    int key = base[t[0] - 'A'];
    std::size_t i = 1;
    // Takes one accidental at most. It is applied before the octave, so Cb4 comes out as 59, the
    // same key as B3.
    if (i < t.size() && (t[i] == '#' || t[i] == 'b')) key += t[i++] == '#' ? 1 : -1;
    if (i >= t.size()) p.fail("\"" + t + "\" needs an octave");
    int octave = 0;
    bool neg = t[i] == '-';
    if (neg) ++i;
    // The octave is one digit with an optional minus and must end the name, so "C10" is refused.
    if (i >= t.size() || !std::isdigit(static_cast<unsigned char>(t[i])) || i + 1 != t.size())
        p.fail("\"" + t + "\" has a bad octave");
    octave = (t[i] - '0') * (neg ? -1 : 1);
    // F#3 gives (3 + 1) * 12 + 6 = 54. The valid range runs from C-1 (0) to G9 (127).
    int midi = (octave + 1) * 12 + key;
    if (midi < 0 || midi > 127) p.fail("\"" + t + "\" is outside the MIDI range");
    return midi;
}

// One step of a pattern: the keys struck (empty for a rest), or a hold.
struct Step {
    bool hold = false;
    std::vector<std::pair<int, int>> keys; // key, velocity change
};

// Splits the text at white space, one token for each step. Lines of a list are joined with a space
// so the last token of one does not merge with the first of the next. Whether the steps fill whole
// bars is checked later in stepsOf, not here.
std::vector<Step> parsePattern(const Json& j, bool drums, Place& p) {
    std::string text;
    if (j.is_string())
        text = j.get<std::string>();
    else if (j.is_array()) {
        for (auto& line : j) {
            if (!line.is_string()) p.fail("a pattern is a string or a list of strings");
            text += line.get<std::string>() + " ";
        }
    } else {
        p.fail("a pattern is a string or a list of strings");
    }
    std::vector<Step> steps;
    std::istringstream in(text);
    std::string tok;
    while (in >> tok) {
        // Bar lines are only for the reader; they take no time and their position is not checked.
        if (tok == "|") continue;
        Step st;
        if (tok == "-") {
            if (steps.empty()) p.fail("a pattern cannot start with a hold (-)");
            st.hold = true;
        } else if (tok != ".") {
            std::size_t start = 0;
            // The test is <= so that a trailing plus, as in "C4+", yields one more, empty name,
            // which is then refused.
            while (start <= tok.size()) {
                std::size_t plus = tok.find('+', start);
                std::string one =
                    tok.substr(start, plus == std::string::npos ? std::string::npos : plus - start);
                int accent = 0;
                // Accent marks are peeled off the end and add up: in "C4+E4!+G4~~" the velocity
                // changes are 0, 22 and -56.
                while (!one.empty() && (one.back() == '!' || one.back() == '~')) {
                    accent += one.back() == '!' ? 22 : -28;
                    one.pop_back();
                }
                if (drums) {
                    auto it = drumKeys().find(one);
                    if (it == drumKeys().end()) p.fail("\"" + one + "\" is not a drum (k s h o c r t1 ...)");
                    st.keys.emplace_back(it->second, accent);
                } else {
                    st.keys.emplace_back(noteKey(one, p), accent);
                }
                if (plus == std::string::npos) break;
                start = plus + 1;
            }
        }
        steps.push_back(std::move(st));
    }
    if (steps.empty()) p.fail("an empty pattern");
    return steps;
}

struct PatternRef {
    std::string name;
    int transpose = 0;
};

// "bass@-5" becomes the name "bass" and a transpose of -5; without an @ the whole string is the
// name and the transpose is 0.
PatternRef parseRef(const std::string& s, Place& p) {
    PatternRef r;
    auto at = s.find('@');
    r.name = s.substr(0, at);
    if (at != std::string::npos) {
        std::string t = s.substr(at + 1);
        try {
            std::size_t used = 0;
            r.transpose = std::stoi(t, &used);
            // stoi stops quietly at the first odd character, so "3x" would pass as 3 without this.
            // The throw lands in the handler below, which also catches an empty or oversized
            // number.
            if (used != t.size()) throw std::invalid_argument(t);
        } catch (const std::exception&) {
            p.fail("\"" + s + "\": transpose by whole semitones, as in \"bass@-5\"");
        }
    }
    return r;
}

} // namespace

Score parseScore(const std::string& text, const std::string& file) {
    Place p(file);
    Json j;
    try {
        j = Json::parse(text);
    } catch (const Json::parse_error& e) {
        p.fail(std::string("malformed JSON: ") + e.what());
    }
    if (!j.is_object()) p.fail("a score is a JSON object");
    Score sc;
    if (auto it = j.find("title"); it != j.end() && it->is_string()) sc.title = it->get<std::string>();
    sc.bpm = numberIn(j, "bpm", 120, 40, 300, p);
    sc.stepsPerBeat = intIn(j, "steps_per_beat", 4, 1, 12, p);
    sc.beatsPerBar = intIn(j, "beats_per_bar", 4, 1, 12, p);
    if (auto it = j.find("reverb"); it != j.end()) {
        Scope s(p, "reverb");
        sc.reverbMix = numberIn(*it, "mix", sc.reverbMix, 0, 1, p);
        sc.reverbRoom = numberIn(*it, "room", sc.reverbRoom, 0, 1, p);
    }

    std::map<std::string, int> instrumentIndex;
    {
        Scope s(p, "instruments");
        const Json& list = member(j, "instruments", p);
        if (!list.is_object() || list.empty()) p.fail("expected an object of instruments");
        // Melodic instruments take channels 0 to 8 and 10 to 15, fifteen in all, because 9 is the
        // MIDI drum channel shared by all drum instruments. The JSON library sorts object keys, so
        // channels follow the order of the names, not of the file.
        int nextChannel = 0;
        for (auto& [name, ij] : list.items()) {
            Scope si(p, name);
            if (!ij.is_object()) p.fail("expected an object");
            Instrument in;
            in.name = name;
            in.drums = ij.value("drums", false);
            in.program = intIn(ij, "program", 0, 0, 127, p);
            in.volume = intIn(ij, "volume", 100, 0, 127, p);
            in.pan = intIn(ij, "pan", 64, 0, 127, p);
            in.velocity = intIn(ij, "velocity", 90, 1, 127, p);
            in.gate = numberIn(ij, "gate", 0.9, 0.05, 1.0, p);
            if (in.drums) {
                in.channel = 9;
            } else {
                if (nextChannel == 9) ++nextChannel;
                if (nextChannel > 15) p.fail("more melodic instruments than MIDI channels");
                in.channel = nextChannel++;
            }
            // Taken before the push, so the current size is the index the new entry will have.
            instrumentIndex[name] = static_cast<int>(sc.instruments.size());
            sc.instruments.push_back(in);
        }
    }

    // Kept as raw JSON because the same text reads differently for drums and for notes, and the
    // player is not known yet.
    std::map<std::string, Json> patternsJson;
    {
        const Json& list = member(j, "patterns", p);
        if (!list.is_object()) p.fail("\"patterns\" must be an object");
        for (auto& [name, pj] : list.items())
            patternsJson[name] = pj;
    }

    struct Section {
        int bars = 0;
        std::vector<std::pair<int, std::vector<PatternRef>>> parts; // instrument, patterns
    };
    std::map<std::string, Section> sections;
    {
        Scope s(p, "sections");
        const Json& list = member(j, "sections", p);
        if (!list.is_object()) p.fail("expected an object of sections");
        for (auto& [name, sj] : list.items()) {
            Scope ss(p, name);
            Section sec;
            // The default of 0 lies outside the allowed 1 to 512, so a 0 here can only mean that
            // the key is absent.
            sec.bars = intIn(sj, "bars", 0, 1, 512, p);
            if (sec.bars == 0) p.fail("missing \"bars\"");
            Scope sp(p, "parts");
            const Json& parts = member(sj, "parts", p);
            if (!parts.is_object()) p.fail("expected an object: instrument -> patterns");
            for (auto& [inst, refs] : parts.items()) {
                Scope spi(p, inst);
                auto ii = instrumentIndex.find(inst);
                if (ii == instrumentIndex.end()) p.fail("no instrument \"" + inst + "\"");
                std::vector<PatternRef> list2;
                // Serves both forms of a part, a single string or a list. Checking the name here
                // guarantees that stepsOf finds the pattern later.
                auto addRef = [&](const Json& r) {
                    if (!r.is_string()) p.fail("patterns are named by strings");
                    PatternRef ref = parseRef(r.get<std::string>(), p);
                    if (!patternsJson.count(ref.name)) p.fail("no pattern \"" + ref.name + "\"");
                    list2.push_back(ref);
                };
                if (refs.is_array())
                    for (auto& r : refs)
                        addRef(r);
                else
                    addRef(refs);
                if (list2.empty()) p.fail("no patterns");
                sec.parts.emplace_back(ii->second, std::move(list2));
            }
            sections[name] = std::move(sec);
        }
    }

    // Patterns are parsed for the instrument that plays them (drum names or notes).
    std::map<std::pair<std::string, bool>, std::vector<Step>> parsed;
    // Parses on first use and caches by name and kind of instrument, so a pattern shared by drums
    // and a melodic part is read once for each. The returned reference stays valid while the cache
    // grows, since std::map does not move its entries.
    auto stepsOf = [&](const std::string& name, bool drums) -> const std::vector<Step>& {
        auto key = std::make_pair(name, drums);
        auto it = parsed.find(key);
        if (it != parsed.end()) return it->second;
        // Named by the pattern, not by the first section that plays it.
        Place pp(file);
        Scope s(pp, "patterns");
        Scope sn(pp, name);
        auto steps = parsePattern(patternsJson[name], drums, pp);
        // With 16-step bars, 32 steps pass as two bars and 20 are refused.
        if (steps.size() % static_cast<std::size_t>(sc.stepsPerBar()) != 0)
            pp.fail(std::to_string(steps.size()) + " steps is not a whole number of " +
                    std::to_string(sc.stepsPerBar()) + "-step bars");
        return parsed[key] = std::move(steps);
    };

    const Json& form = member(j, "form", p);
    if (!form.is_array() || form.empty()) p.fail("\"form\" must list sections");
    int at = 0; // steps
    for (std::size_t fi = 0; fi < form.size(); ++fi) {
        Scope sf(p, "form[" + std::to_string(fi) + "]");
        if (!form[fi].is_string()) p.fail("expected a section name");
        auto si = sections.find(form[fi].get<std::string>());
        if (si == sections.end()) p.fail("no section \"" + form[fi].get<std::string>() + "\"");
        const Section& sec = si->second;
        // Every part of the section starts at the same position and fills this many steps; the
        // position moves on only after the last part.
        const int sectionSteps = sec.bars * sc.stepsPerBar();
        for (auto& [ii, refs] : sec.parts) {
            const Instrument& in = sc.instruments[static_cast<std::size_t>(ii)];
            // The part's patterns play in turn, round again until the section is full.
            int local = 0;
            std::size_t r = 0;
            std::vector<Note> partNotes;
            while (local < sectionSteps) {
                // In a section of 64 steps, patterns of 16 and 32 steps play as 16, 32 and 16
                // again. One that is too long for the space left is cut off by the inner loop.
                const PatternRef& ref = refs[r++ % refs.size()];
                const auto& steps = stepsOf(ref.name, in.drums);
                for (std::size_t k = 0; k < steps.size() && local < sectionSteps; ++k, ++local) {
                    const Step& st = steps[k];
                    // A hold lengthens every note that ends exactly at this step, so a whole chord
                    // is held together. After a rest no note ends here and nothing happens; drums
                    // ignore holds. Lengths are still whole steps at this point, which makes the
                    // equality test exact.
                    if (st.hold) {
                        for (auto& n : partNotes)
                            if (n.start + n.length == at + local && !in.drums) n.length += 1;
                        continue;
                    }
                    for (auto& [key, accent] : st.keys) {
                        Note n;
                        n.channel = in.channel;
                        // A drum key selects a sound, not a pitch, so the transpose is left out
                        // for drums.
                        n.key = in.drums ? key : std::clamp(key + ref.transpose, 0, 127);
                        // The lower limit is 1 because MIDI treats a note-on with velocity 0 as a
                        // note-off. A velocity of 90 with two accents would be 134 and is held at
                        // 127.
                        n.velocity = std::clamp(in.velocity + accent, 1, 127);
                        n.start = at + local;
                        n.length = 1;
                        partNotes.push_back(n);
                    }
                }
            }
            // The gate is applied only when the part is complete, as shortened notes would no
            // longer meet the next hold. A note held for two further steps is 3 long and becomes
            // 2.7 at a gate of 0.9.
            for (auto& n : partNotes) {
                n.length *= in.gate;
                sc.notes.push_back(n);
            }
        }
        at += sectionSteps;
    }
    sc.totalSteps = at;
    return sc;
}

// Rounds the length of the piece to the nearest multiple of 64 frames, so it shifts by 32 at most:
// 100000 frames become 100032. renderLoop uses the result as the length of a pass and fits the
// steps to it.
std::int64_t loopFrames(const Score& score, int rate) {
    double frames = score.seconds() * rate;
    return static_cast<std::int64_t>(std::llround(frames / 64.0)) * 64;
}

} // namespace eb::music
