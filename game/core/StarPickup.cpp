/*
 * Keeps a level's score, gem total and high score, and spawns the selected ball. awake registers
 * the single keeper, resets the score, loads the gems and counts the play; start shows the stored
 * high score and spawns the ball; update then refreshes the texts and saves. score and gem are
 * static, so they belong to the class and outlive a single keeper.
 */
#include "game/core/StarPickup.hpp"

#include "game/core/names.hpp"
#include "platform/core/log.hpp"

#include <climits>
#include <string>

namespace {
void setText(const eb::Ref<eb::Text>& widget, const std::string& s) {
    if (widget) widget->text = s;
}
} // namespace

// Meant to run once per object: a second call on the registered keeper would find instance set and
// remove it.
void StarPickup::MakeSingleton() {
    if (instance)
        eb::engine().destroy(object());
    else
        instance = this;
}

void StarPickup::awake() {
    // A duplicate removes itself but still counts the play like any other.
    MakeSingleton();
    // Being static, score still holds the last level's points here, while gem is replaced by its
    // stored total.
    score = 0;
    auto& prefs = eb::prefs();
    gem = prefs.getInt(keys::GemScore);
    int n = prefs.getInt(keys::FirstRun);
    // Stops at INT_MAX, since adding one there would overflow.
    int next = n == INT_MAX ? n : n + 1;
    FirstRun = next;
    playedAmount = next;
    // A stored 4 becomes 5. A missing or zero count means a first play, which stores 1 and selects
    // ball 1 over whatever content had set.
    if (n != 0) {
        prefs.setInt(keys::FirstRun, next);
        eb::log::info("I HAVE PLAYED THIS BEFORE");
    } else {
        currentWeaponID = 1;
        prefs.setInt(keys::FirstRun, 1);
        FirstRun = prefs.getInt(keys::FirstRun);
        eb::log::info("This is the first Play");
    }
}

void StarPickup::start() {
    // A duplicate that removed itself at creation must not put a second ball in.
    if (object()->pendingRemoval()) return;
    setText(highScore, "HighScore: " + std::to_string(eb::prefs().getInt(keys::HighScore)));
    LoadPlayer();
}

void StarPickup::update() {
    setText(text, std::to_string(score));
    setText(finalScore, std::to_string(score));
    // Compares on each update, so a new record is stored while the level is still being played.
    saveScore();
    setText(gemText, std::to_string(gem));
    saveGem();
}

// Spawns a new ball on each call and removes none; start uses it for the first ball and
// GameManager::ContinueGame for the one after a continue.
void StarPickup::LoadPlayer() {
    const eb::TemplateRef* ball = nullptr;
    switch (currentWeaponID) {
    case 1:
        ball = &BlueBall;
        break;
    case 2:
        ball = &BlackBall;
        break;
    case 3:
        ball = &RainbowBall;
        break;
    case 4:
        ball = &PurpleBall;
        break;
    case 5:
        ball = &RedBall;
        break;
    default:
        // A save file from a later version (or a damaged one) must not leave the
        // level without a ball; the stored choice itself is left as it is.
        eb::log::warning("The selected ball " + std::to_string(currentWeaponID) +
                         " is not one of 1 to 5; ball 1 is played");
        ball = &BlueBall;
        break;
    }
    // With both missing, the message names the template.
    if (!*ball || !SpawnPosition) {
        eb::log::error("StarPickup on '" + object()->name() + "': no " +
                       (*ball ? "SpawnPosition" : "template") + " for ball " +
                       std::to_string(currentWeaponID) + "; no ball spawned");
        return;
    }
    eb::engine().spawn(*ball, SpawnPosition->position(), SpawnPosition->rotation());
}

void StarPickup::saveScore() {
    // Strictly greater, so equalling the record writes nothing: with 120 stored, a score of 120 is
    // ignored and 121 is saved.
    if (eb::prefs().getInt(keys::HighScore) < score) {
        eb::prefs().setInt(keys::HighScore, score);
        setText(highScore, "Highscore: " + std::to_string(score));
    }
}

void StarPickup::saveGem() {
    // Written without a comparison, so unlike the high score the stored total can also go down.
    eb::prefs().setInt(keys::GemScore, gem);
    setText(gemText, std::to_string(gem));
}

void StarPickup::reflect(eb::TypeBuilder<StarPickup>& t) {
    t.field("BlueBall", &StarPickup::BlueBall)
        .field("RedBall", &StarPickup::RedBall)
        .field("RainbowBall", &StarPickup::RainbowBall)
        .field("PurpleBall", &StarPickup::PurpleBall)
        .field("BlackBall", &StarPickup::BlackBall)
        .field("SpawnPosition", &StarPickup::SpawnPosition)
        .field("currentWeaponID", &StarPickup::currentWeaponID)
        .field("FirstRun", &StarPickup::FirstRun)
        .field("highScore", &StarPickup::highScore)
        .field("finalScore", &StarPickup::finalScore)
        .field("text", &StarPickup::text)
        .field("gemText", &StarPickup::gemText)
        .field("playedAmount", &StarPickup::playedAmount)
        .op("LoadPlayer", &StarPickup::LoadPlayer)
        .op("MakeSingleton", &StarPickup::MakeSingleton)
        .op("saveScore", &StarPickup::saveScore)
        .op("saveGem", &StarPickup::saveGem)
        .classField("instance", &StarPickup::instance)
        .classField("score", &StarPickup::score)
        .classField("gem", &StarPickup::gem);
}
