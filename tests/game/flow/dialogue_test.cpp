// The intro dialogue: typing, the continue button, the end and the voices.
#include "game/flow/Dialogue.hpp"
#include "tests/support/flow_fixtures.hpp"
#include "tests/support/game_fixtures.hpp"

#include <gtest/gtest.h>

#include <filesystem>

using eb::Json;
using ebtest::Harness;
using flowtest::shown;

namespace {

// Each wait lasts exactly one stepped frame, so in these tests a count of frames is also a count
// of typed characters. Stepping with another length would shift the numbers expected below.
constexpr float kStep = 1.0f / 20; // the typing speed below: one character a frame

// Next and Start begin inactive, so a later shown() on them proves that the dialogue switched them
// on. Skip begins active and does nothing for the dialogue unless a test passes skipButton in the
// flags.
Json intro(Json sentences, Json flags = Json::object()) {
    Json d = {{"type", "Dialogue"},    {"textDisplay", "/Box"},     {"sentences", std::move(sentences)},
              {"typingSpeed", kStep},  {"continueButton", "/Next"}, {"startButton", "/Start"},
              {"worldText", "WORLD 9"}};
    // Merged after the defaults, so a flag adds a field or replaces one of the same name.
    d.update(flags);
    // The source sits on the same object as the dialogue. Its clip is the one the tests expect in
    // played_ at a press of the continue button.
    Json source = {{"type", "AudioSource"}, {"clip", "Sounds/button.wav"}};
    return fx::scene({fx::object("Dialogue", {source, d}), fx::object("Box", {{{"type", "Text"}}}),
                      fx::object("Next", Json::array(), {{"active", false}}),
                      fx::object("Start", Json::array(), {{"active", false}}), fx::object("Skip")});
}

// The clips the intros use, copied from the game's content.
void copySounds(Harness& h) {
    namespace fs = std::filesystem;
    const fs::path from = fs::path(EB_SOURCE_DIR) / "content";
    for (const char* f :
         {"Sounds/button.wav", "Sounds/Voices/world1Enemy.ogg", "Sounds/Voices/world3Enemy.ogg",
          "Sounds/Voices/world4Enemy1.ogg", "Sounds/Voices/world4Enemy2.ogg"}) {
        // copy_file makes no directories, so the parents, such as Sounds/Voices, have to exist
        // first.
        fs::create_directories((h.contentDir() / f).parent_path());
        fs::copy_file(from / f, h.contentDir() / f, fs::copy_options::overwrite_existing);
    }
}

} // namespace

// The count runs 1 + 18 + 1: one character on the first frame, 19 after eighteen more, all 20
// after the next. The continue button follows on frame 21.
TEST(DialogueTest, TypesOneCharacterPerWaitAndShowsContinueOnTheFrameItIsWhole) {
    Harness h;
    copySounds(h);
    const std::string sentence = "twenty characters!!!";
    // Guards the frame counts below, which hold only for a sentence of 20 characters.
    ASSERT_EQ(sentence.size(), 20u);
    ASSERT_TRUE(h.load(intro({sentence, "second"})));
    auto* box = h.get<eb::Text>("Box");
    h.frames(1, kStep); // first frame: the first character at once
    EXPECT_EQ(box->text, "t");
    h.frames(18, kStep);
    EXPECT_EQ(box->text, sentence.substr(0, 19));
    EXPECT_FALSE(shown(h, "Next"));
    h.frames(1, kStep); // the 19th wait ends: the sentence is whole
    EXPECT_EQ(box->text, sentence);
    // The routine runs after the frame's check, so the button shows one frame later.
    h.frames(1, kStep);
    EXPECT_TRUE(shown(h, "Next"));
    h.frames(5, kStep);
    EXPECT_EQ(box->text, sentence) << "typing ends with the sentence";
}

TEST(DialogueTest, LastContinueShowsTheWorldTextAndStartButtonAndEveryPressPlaysTheSourceClip) {
    Harness h;
    copySounds(h);
    ASSERT_TRUE(h.load(intro({"hi"})));
    // Two characters take two frames and the button appears on the third, so four frames leave one
    // to spare.
    h.frames(4, kStep);
    ASSERT_TRUE(shown(h, "Next"));
    auto* d = h.get<Dialogue>("Dialogue");
    d->NextSentence();
    EXPECT_EQ(h.get<eb::Text>("Box")->text, "WORLD 9");
    EXPECT_TRUE(shown(h, "Start"));
    EXPECT_FALSE(shown(h, "Next"));
    // Gives the per-frame check time to run on the final text. Were it taken for a finished
    // sentence, the continue button would come back here.
    h.frames(3, kStep);
    EXPECT_FALSE(shown(h, "Next")) << "the world text is no sentence";
    // The whole list is compared, so the single press must play the button clip once and no voice
    // with it.
    EXPECT_EQ(h.get<eb::AudioSource>("Dialogue")->played_, std::vector<std::string>{"Sounds/button.wav"});
}

TEST(DialogueTest, EnemyVoicesStartWithTheirSentences) {
    struct Case {
        Json flags;
        // One inner list for each press. The first press leads to sentence index 1, so {{}, {},
        // {v1}} means that the voice comes with index 3, the last sentence.
        std::vector<std::vector<std::string>> oneShotsAfterPress; // played beyond the source's own clip
    };
    const std::string v1 = "Sounds/Voices/world1Enemy.ogg", v3 = "Sounds/Voices/world3Enemy.ogg",
                      a = "Sounds/Voices/world4Enemy1.ogg", b = "Sounds/Voices/world4Enemy2.ogg";
    const Case cases[] = {
        {{{"world1", true}, {"world1Enemy", v1}}, {{}, {}, {v1}}},
        {{{"world3", true}, {"world3Enemy", v3}}, {{v3}, {}, {}}},
        {{{"world4", true}, {"world4Enemy1", a}, {"world4Enemy2", b}}, {{a}, {b}, {}}},
        // A clip set without its flag stays silent (world 2 has none).
        {{{"world1Enemy", v1}}, {{}, {}, {}}},
    };
    for (auto& c : cases) {
        Harness h;
        copySounds(h);
        // Four sentences let all three presses land on a sentence; with fewer, the last press
        // would bring up the world text instead.
        ASSERT_TRUE(h.load(intro({"a", "b", "c", "d"}, c.flags)));
        h.frames(2, kStep);
        auto* d = h.get<Dialogue>("Dialogue");
        auto* src = h.get<eb::AudioSource>("Dialogue");
        for (auto& expected : c.oneShotsAfterPress) {
            // The log length before the press splits what the press adds: the entry at this index
            // must be the button clip, and whatever comes after it is a voice.
            std::size_t before = src->played_.size();
            d->NextSentence();
            std::vector<std::string> extra(src->played_.begin() + static_cast<long>(before) + 1,
                                           src->played_.end());
            EXPECT_EQ(src->played_[before], "Sounds/button.wav");
            EXPECT_EQ(extra, expected) << c.flags.dump() << " sentence " << d->sentenceIndex();
            // Three frames are enough for a sentence of one character to be typed and its button
            // shown before the next press.
            h.frames(3, kStep);
        }
    }
}

TEST(DialogueTest, ATapOnTheBoxCompletesTheSentenceAndSkipGoesStraightToTheEnd) {
    Harness h;
    copySounds(h);
    ASSERT_TRUE(h.load(intro({"a long first sentence", "second one"}, {{"skipButton", "/Skip"}})));
    auto* d = h.get<Dialogue>("Dialogue");
    auto* box = h.get<eb::Text>("Box");
    // Only three of the 21 characters are typed by now, so the tap falls in the middle of the
    // typing.
    h.frames(3, kStep);
    d->TapBox();
    EXPECT_EQ(box->text, "a long first sentence") << "whole at once";
    h.frames(5, kStep);
    EXPECT_EQ(box->text, "a long first sentence") << "the typing does not go on writing";
    EXPECT_TRUE(shown(h, "Next"));
    d->TapBox(); // a whole sentence: on to the next
    EXPECT_EQ(d->sentenceIndex(), 1);
    // Two of the ten characters of "second one" are out, so Skip too has to stop a sentence that
    // is still being typed.
    h.frames(2, kStep);
    d->Skip();
    EXPECT_EQ(box->text, "WORLD 9");
    EXPECT_TRUE(shown(h, "Start"));
    EXPECT_FALSE(shown(h, "Skip"));
    EXPECT_FALSE(shown(h, "Next"));
    // Thirty frames are well beyond what the second sentence needs, so a typing routine that was
    // still alive would have overwritten the world text or brought back the button.
    h.frames(30, kStep);
    EXPECT_EQ(box->text, "WORLD 9") << "no typing after the end";
    EXPECT_FALSE(shown(h, "Next"));
}
