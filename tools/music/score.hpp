#pragma once
// A readable score: instruments, patterns written as note steps, sections
// that combine patterns, and a form that orders the sections. It is turned
// into timed note events for the renderer.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace eb::music {

struct ScoreError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

struct Instrument {
    std::string name;
    int channel = 0;   // MIDI channel, 9 for drums
    int program = 0;   // General MIDI program, 0-based
    int volume = 100;  // CC 7
    int pan = 64;      // CC 10
    int velocity = 90; // of an unaccented note
    double gate = 0.9; // share of its length a note sounds
    bool drums = false;
};

// One note, in steps from the start of the form.
struct Note {
    int channel = 0;
    int key = 60;
    int velocity = 90;
    double start = 0;  // steps
    double length = 1; // steps
};

struct Score {
    std::string title;
    double bpm = 120;
    int stepsPerBeat = 4;
    int beatsPerBar = 4;
    double reverbMix = 0.15; // wet share of the room
    double reverbRoom = 0.6; // 0..1, longer tails
    std::vector<Instrument> instruments;
    std::vector<Note> notes;
    int totalSteps = 0; // one pass of the form

    int stepsPerBar() const { return stepsPerBeat * beatsPerBar; }
    double secondsPerStep() const { return 60.0 / bpm / stepsPerBeat; }
    double seconds() const { return totalSteps * secondsPerStep(); }
};

// `file` names the score in messages: "world1.json: patterns > lead: ...".
Score parseScore(const std::string& text, const std::string& file);

// Frames of one pass at `rate`, rounded to whole 64-frame blocks so that
// every pass of a loop starts on the synthesizer's block grid.
std::int64_t loopFrames(const Score& score, int rate);

} // namespace eb::music
