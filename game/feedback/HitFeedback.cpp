/*
 * Answers trigger contacts with shakes, vibration and sounds, and also holds a shake and a clip
 * that begin with their object and a text hidden after a wait. The contact handlers share
 * perMatchingEntry(), which compares the other object's tag with the component's list. The two
 * sound components look up their AudioSource in start() and stay silent without one.
 */
#include "game/feedback/HitFeedback.hpp"

#include "game/feedback/haptics.hpp"
#include "platform/core/log.hpp"
#include "platform/scene/facilities.hpp"

#include <cstdio>

namespace {
// Runs `action` once for every entry equal to the other object's tag: a tag
// listed twice acts twice.
template <class Action>
void perMatchingEntry(const std::vector<std::string>& tagz, const std::string& tag, Action action) {
    for (const auto& entry : tagz)
        if (entry == tag) action();
}

void logClock() {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", eb::time().time);
    eb::log::info(text);
}
} // namespace

void ConstantShake::start() {
    Shaking();
}

void ConstantShake::Shaking() {
    eb::log::info("Shaking");
    eb::cameraShake().startShake(magn, rough, fadeIn);
}

void ConstantShake::reflect(eb::TypeBuilder<ConstantShake>& t) {
    t.field("magn", &ConstantShake::magn)
        .field("rough", &ConstantShake::rough)
        .field("fadeIn", &ConstantShake::fadeIn)
        .op("Shaking", &ConstantShake::Shaking);
}

void ShakeTrigger::onTriggerEnter(const eb::TriggerContact& c) {
    perMatchingEntry(Tagz, c.tag(), [] { feedback::shakeOnce(); });
}

void ShakeTrigger::reflect(eb::TypeBuilder<ShakeTrigger>& t) {
    t.field("Tagz", &ShakeTrigger::Tagz);
}

void Vibrate::onTriggerEnter(const eb::TriggerContact& c) {
    // The switch is read inside feedback::vibrate(), so with vibration off a match gives neither
    // an impact nor a log line.
    perMatchingEntry(Tagz, c.tag(), [] { feedback::vibrate(eb::HapticImpact::Light); });
}

void Vibrate::reflect(eb::TypeBuilder<Vibrate>& t) {
    t.field("Tagz", &Vibrate::Tagz);
}

void SoundTrigger::start() {
    Source = get<eb::AudioSource>();
    if (!Source)
        eb::log::error("SoundTrigger on \"" + object()->name() +
                       "\" needs an AudioSource on the same object");
}

void SoundTrigger::onTriggerEnter(const eb::TriggerContact& c) {
    perMatchingEntry(Tagz, c.tag(), [this] {
        // Source is tested again here because start() only logs a missing one and leaves the
        // component running.
        if (!alreadyPlayed && Source) Source->playOneShot(TriggerSound);
    });
}

void SoundTrigger::reflect(eb::TypeBuilder<SoundTrigger>& t) {
    t.field("TriggerSound", &SoundTrigger::TriggerSound)
        .field("Tagz", &SoundTrigger::Tagz)
        .field("alreadyPlayed", &SoundTrigger::alreadyPlayed);
}

void PlayAudio::start() {
    source = get<eb::AudioSource>();
    if (!source)
        eb::log::error("PlayAudio on \"" + object()->name() + "\" needs an AudioSource on the same object");
    // Must follow the lookup above, since playSound() returns at once while source is empty.
    playSound();
}

void PlayAudio::playSound() {
    if (!source) return;
    // The clip has to be in place before play(), which plays what the source holds; an earlier
    // clip on that source is replaced.
    source->clip = audioClip;
    source->play();
}

void PlayAudio::reflect(eb::TypeBuilder<PlayAudio>& t) {
    t.field("audioClip", &PlayAudio::audioClip).op("playSound", &PlayAudio::playSound);
}

void WaitScript::Example() {
    startRoutine(ExampleCoroutine());
}

eb::Routine WaitScript::ExampleCoroutine() {
    logClock();
    co_await eb::WaitSeconds{1};
    // Tested after the wait, not before it, so what counts is whether the reference is set at that
    // moment. The two clock lines around it show in the log how long the wait really took.
    if (PerfectHitText) PerfectHitText->setActive(false);
    logClock();
}

void WaitScript::reflect(eb::TypeBuilder<WaitScript>& t) {
    t.field("PerfectHitText", &WaitScript::PerfectHitText)
        .op("Example", &WaitScript::Example)
        .routine("ExampleCoroutine", &WaitScript::ExampleCoroutine);
}
