/*
 * Turns a parsed score into one seamless loop of audio. Notes become on and off events over three
 * passes, the synth is run from event to event, reverb is laid over the whole stretch and the
 * middle pass is cut out. The synth keeps running state, so events must be sent in frame order and
 * only after the audio before them has been rendered.
 */
#include "tools/music/render.hpp"

#include <fluidsynth.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace eb::music {

namespace {

struct Event {
    std::int64_t frame;
    bool on;
    int channel, key, velocity;
};

// Owns both handles, also when renderLoop throws. The synth goes first because it still uses the
// settings.
struct Synth {
    fluid_settings_t* settings = nullptr;
    fluid_synth_t* synth = nullptr;
    ~Synth() {
        if (synth) delete_fluid_synth(synth);
        if (settings) delete_fluid_settings(settings);
    }
};

} // namespace

Rendered renderLoop(const Score& score, const std::filesystem::path& soundFont, int rate) {
    Synth s;
    // The settings must be complete before new_fluid_synth, which reads them when it builds the
    // synth.
    s.settings = new_fluid_settings();
    fluid_settings_setnum(s.settings, "synth.sample-rate", rate);
    fluid_settings_setnum(s.settings, "synth.gain", 0.3);
    fluid_settings_setint(s.settings, "synth.polyphony", 512);
    // Their modulated delay lines would make two passes differ; the room is added afterwards.
    fluid_settings_setint(s.settings, "synth.reverb.active", 0);
    fluid_settings_setint(s.settings, "synth.chorus.active", 0);
    fluid_settings_setint(s.settings, "synth.cpu-cores", 1);
    s.synth = new_fluid_synth(s.settings);
    if (!s.synth || fluid_synth_sfload(s.synth, soundFont.c_str(), 1) == FLUID_FAILED)
        throw ScoreError("cannot load the sound font " + soundFont.string());
    fluid_synth_set_interp_method(s.synth, -1, FLUID_INTERP_HIGHEST);

    for (const Instrument& in : score.instruments) {
        // Drums stay on their channel's default kit, so they get no program. Controllers 7 and 10
        // are MIDI volume and pan.
        if (!in.drums) fluid_synth_program_change(s.synth, in.channel, in.program);
        fluid_synth_cc(s.synth, in.channel, 7, in.volume);
        fluid_synth_cc(s.synth, in.channel, 10, in.pan);
    }

    const std::int64_t loop = loopFrames(score, rate);
    // Derived from the rounded loop length, not the tempo, so the steps fill the loop exactly. A
    // loop of 96000 frames with 32 steps gives 3000 per step.
    const double perStep = static_cast<double>(loop) / score.totalSteps;
    // The third pass is needed only for comparison, so it stops after three seconds, or after a
    // full loop if that is shorter.
    const std::int64_t extra = std::min<std::int64_t>(loop, 3 * rate);
    const std::int64_t total = 2 * loop + extra;
    std::vector<Event> events;
    for (int pass = 0; pass < 3; ++pass)
        for (const Note& n : score.notes) {
            // Rounded within the pass and then shifted by whole loops, so a note falls on the same
            // frame of every pass.
            std::int64_t on = std::llround(n.start * perStep) + pass * loop;
            std::int64_t off = std::llround((n.start + n.length) * perStep) + pass * loop;
            if (on >= total) continue;
            events.push_back({on, true, n.channel, n.key, n.velocity});
            // At least one frame long: with offs sorted first, a zero-length note would be
            // released before it was struck and ring on.
            events.push_back({std::max(off, on + 1), false, n.channel, n.key, 0});
        }
    // Offs before ons at the same frame, so a repeated key strikes again.
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
        return a.frame != b.frame ? a.frame < b.frame : (!a.on && b.on);
    });

    Stereo all;
    all.rate = rate;
    all.samples.resize(static_cast<std::size_t>(2 * total));
    std::vector<float> left(static_cast<std::size_t>(total)), right(static_cast<std::size_t>(total));
    std::int64_t at = 0;
    // Advances the shared position up to the given frame, in pieces of at most 16384. A frame
    // already reached renders nothing, so events on the same frame sound together.
    auto renderTo = [&](std::int64_t frame) {
        frame = std::min(frame, total);
        while (at < frame) {
            int count = static_cast<int>(std::min<std::int64_t>(frame - at, 1 << 14));
            fluid_synth_write_float(s.synth, count, left.data() + at, 0, 1, right.data() + at, 0, 1);
            at += count;
        }
    };
    for (const Event& e : events) {
        renderTo(e.frame);
        // Events are sorted, so the rest lie beyond the end as well.
        if (e.frame >= total) break;
        if (e.on)
            fluid_synth_noteon(s.synth, e.channel, e.key, e.velocity);
        else
            fluid_synth_noteoff(s.synth, e.channel, e.key);
    }
    renderTo(total);
    for (std::int64_t i = 0; i < total; ++i) {
        all.samples[static_cast<std::size_t>(2 * i)] = left[static_cast<std::size_t>(i)];
        all.samples[static_cast<std::size_t>(2 * i + 1)] = right[static_cast<std::size_t>(i)];
    }
    // Done before the cut, so the reverb of the first pass also rings into the second.
    addReverb(all, score.reverbRoom, score.reverbMix);

    Rendered r;
    r.loop.rate = rate;
    // Two samples per frame put the second pass at 2 * loop to 4 * loop.
    r.loop.samples.assign(all.samples.begin() + 2 * loop, all.samples.begin() + 4 * loop);
    // Compares the start of the second pass with that of the third; a value near 0 means the loop
    // has settled.
    for (std::int64_t i = 0; i < 2 * extra; ++i)
        r.periodicity =
            std::max(r.periodicity,
                     static_cast<double>(std::abs(all.samples[static_cast<std::size_t>(2 * loop + i)] -
                                                  all.samples[static_cast<std::size_t>(4 * loop + i)])));
    return r;
}

} // namespace eb::music
