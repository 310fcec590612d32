/*
 * Runs an intro's dialogue: Type() writes the sentence at index letter by letter, update() shows
 * the continue button once the text is whole, and NextSentence() moves on or ends the dialogue.
 * TapBox() and Skip() cut typing short by raising typing_, the counter they share with the running
 * routine. After the last sentence finished_ makes update(), TapBox() and Skip() return early.
 */
#include "game/flow/Dialogue.hpp"

namespace {
void setActive(const eb::Ref<eb::SceneObject>& o, bool active) {
    if (o) o->setActive(active);
}
} // namespace

void Dialogue::start() {
    source = object()->get<eb::AudioSource>();
    startRoutine(Type());
}

eb::Routine Dialogue::Type() {
    if (index < 0 || static_cast<std::size_t>(index) >= sentences.size()) co_return;
    // A copy: the sentence typed is the one current when typing began.
    const std::string sentence = sentences[static_cast<std::size_t>(index)];
    // Each run holds its own number. Once typing_ has moved on, say from 1 to 2, the run holding 1
    // ends after its current wait without adding another letter.
    const int typing = ++typing_;
    for (char letter : sentence) {
        if (textDisplay) textDisplay->text += letter;
        co_await eb::WaitSeconds{typingSpeed};
        // A tap on the box or SKIP wrote the rest.
        if (typing != typing_) co_return;
    }
}

void Dialogue::update() {
    if (!textDisplay || finished_ || static_cast<std::size_t>(index) >= sentences.size()) return;
    // Compares the text itself, so a sentence completed by TapBox() counts like one typed to the
    // end.
    if (textDisplay->text == sentences[static_cast<std::size_t>(index)]) setActive(continueButton, true);
}

void Dialogue::NextSentence() {
    if (source) source->play();
    setActive(continueButton, false);
    // The cast comes before the subtraction: an empty list gives -1 and ends the dialogue, where
    // the unsigned size would wrap round.
    if (index >= static_cast<int>(sentences.size()) - 1) {
        if (textDisplay) textDisplay->text = worldText;
        setActive(startButton, true);
        setActive(skipButton, false);
        finished_ = true;
        return;
    }
    ++index;
    if (textDisplay) textDisplay->text.clear();
    startRoutine(Type());
    // index already names the new sentence and counts from 0, so world1Enemy sounds with the
    // fourth one.
    voice(world1, 3, world1Enemy);
    voice(world3, 1, world3Enemy);
    voice(world4, 1, world4Enemy1);
    voice(world4, 2, world4Enemy2);
}

void Dialogue::TapBox() {
    if (!textDisplay || finished_ || static_cast<std::size_t>(index) >= sentences.size()) return;
    const std::string& sentence = sentences[static_cast<std::size_t>(index)];
    if (textDisplay->text != sentence) {
        // A reader who has seen enough of the sentence gets all of it at once.
        ++typing_;
        textDisplay->text = sentence;
        return;
    }
    NextSentence();
}

void Dialogue::Skip() {
    if (finished_) return;
    ++typing_;
    // Standing on the last sentence makes NextSentence() take its ending branch. With no sentences
    // index becomes -1, which still passes that test.
    index = static_cast<int>(sentences.size()) - 1;
    NextSentence();
}

void Dialogue::voice(bool flag, int at, const eb::AssetRef<eb::AudioClip>& clip) {
    if (flag && index == at && source) source->playOneShot(clip);
}

void Dialogue::reflect(eb::TypeBuilder<Dialogue>& t) {
    t.field("textDisplay", &Dialogue::textDisplay)
        .field("sentences", &Dialogue::sentences)
        .field("typingSpeed", &Dialogue::typingSpeed)
        .field("continueButton", &Dialogue::continueButton)
        .field("startButton", &Dialogue::startButton)
        .field("skipButton", &Dialogue::skipButton)
        .field("worldText", &Dialogue::worldText)
        .field("world1", &Dialogue::world1)
        .field("world1Enemy", &Dialogue::world1Enemy)
        .field("world3", &Dialogue::world3)
        .field("world3Enemy", &Dialogue::world3Enemy)
        .field("world4", &Dialogue::world4)
        .field("world4Enemy1", &Dialogue::world4Enemy1)
        .field("world4Enemy2", &Dialogue::world4Enemy2)
        .op("NextSentence", &Dialogue::NextSentence)
        .op("TapBox", &Dialogue::TapBox)
        .op("Skip", &Dialogue::Skip)
        .routine("Type", &Dialogue::Type);
}
