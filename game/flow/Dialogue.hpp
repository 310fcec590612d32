#pragma once
// An intro's dialogue box: sentences typed one character at a time, a
// continue button once a sentence is whole, the world's enemy voice on some
// sentences, and the world's title and start button after the last one.
#include "platform/core/engine.hpp"
#include "platform/scene/components.hpp"

#include <string>
#include <vector>

class Dialogue : public eb::Behaviour {
public:
    eb::Ref<eb::Text> textDisplay;
    std::vector<std::string> sentences;
    float typingSpeed = 0;
    eb::Ref<eb::SceneObject> continueButton;
    eb::Ref<eb::SceneObject> startButton;
    std::string worldText;
    bool world1 = false;
    eb::AssetRef<eb::AudioClip> world1Enemy;
    bool world3 = false;
    eb::AssetRef<eb::AudioClip> world3Enemy;
    bool world4 = false;
    eb::AssetRef<eb::AudioClip> world4Enemy1;
    eb::AssetRef<eb::AudioClip> world4Enemy2;

    void start() override;
    void update() override;
    void NextSentence();
    eb::Routine Type();
    int sentenceIndex() const { return index; }
    static void reflect(eb::TypeBuilder<Dialogue>& t);

private:
    void voice(bool flag, int at, const eb::AssetRef<eb::AudioClip>& clip);
    int index = 0;
    eb::AudioSource* source = nullptr;
};
