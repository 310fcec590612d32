#pragma once
// Contacts felt and heard: camera shakes, vibration and sounds.
#include "platform/core/engine.hpp"
#include "platform/physics/physics.hpp"
#include "platform/scene/components.hpp"

#include <string>
#include <vector>

// A sustained camera shake from the first frame on.
class ConstantShake : public eb::Behaviour {
public:
    float magn = 1;
    float rough = 1;
    float fadeIn = 0.1f;

    void start() override;
    void Shaking();
    static void reflect(eb::TypeBuilder<ConstantShake>& t);
};

// One camera shake per matching entry of Tagz at each trigger contact.
class ShakeTrigger : public eb::Behaviour {
public:
    std::vector<std::string> Tagz;

    void onTriggerEnter(const eb::TriggerContact& contact) override;
    static void reflect(eb::TypeBuilder<ShakeTrigger>& t);
};

// One light impact per matching entry of Tagz, when vibration is on.
class Vibrate : public eb::Behaviour {
public:
    std::vector<std::string> Tagz;

    void onTriggerEnter(const eb::TriggerContact& contact) override;
    static void reflect(eb::TypeBuilder<Vibrate>& t);
};

// Plays its sound over whatever its source plays, per matching entry of Tagz.
class SoundTrigger : public eb::Behaviour {
public:
    eb::AssetRef<eb::AudioClip> TriggerSound;
    std::vector<std::string> Tagz;
    bool alreadyPlayed = false;

    void start() override;
    void onTriggerEnter(const eb::TriggerContact& contact) override;
    static void reflect(eb::TypeBuilder<SoundTrigger>& t);

private:
    eb::Ref<eb::AudioSource> Source;
};

// Plays its clip from the start at the first frame.
class PlayAudio : public eb::Behaviour {
public:
    eb::AssetRef<eb::AudioClip> audioClip;

    void start() override;
    void playSound();
    static void reflect(eb::TypeBuilder<PlayAudio>& t);

private:
    eb::Ref<eb::AudioSource> source;
};

// Hides the perfect-hit text 1 s after Example() is called.
class WaitScript : public eb::Behaviour {
public:
    eb::Ref<eb::SceneObject> PerfectHitText;

    void Example();
    eb::Routine ExampleCoroutine();
    static void reflect(eb::TypeBuilder<WaitScript>& t);
};
