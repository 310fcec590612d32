/*
 * Runs fever off one shared count, DestroyByContact2::FeverCount, which two independent components
 * poll every frame. At 4 points or more both raise FeverActivator::setFeveractive; FeverBar then
 * counts down by frame time while FeverActivator waits in 15 s routines, and either one ends fever
 * by clearing both the flag and the count. FeverDestruction stands apart: it loses health to
 * tagged contacts and removes its object.
 */
#include "game/hazards/Fever.hpp"

#include "game/core/GameManager.hpp"
#include "game/core/names.hpp"
#include "game/hazards/DestroyByContact.hpp"
#include "game/hazards/contact.hpp"
#include "platform/scene/facilities.hpp"

namespace {
eb::SceneObject* fireSpawnPoint() {
    return eb::engine().findWithTag(tags::FireSpawnPoint);
}
} // namespace

// ---- FeverBar ----

void FeverBar::start() {
    FireSpawnPoint = fireSpawnPoint();
    timeBar = get<eb::Image>();
    // Not a clock: this is the fill per point, which update multiplies by the points.
    CurrentTime = maxTime;
    CurrentFeverTime = maxFeverTime;
}

void FeverBar::update() {
    // After a continue the ball is a new one, so its attachment point is too.
    auto* gm = eb::engine().findObjectOfType<GameManager>();
    // While isContinue stays set the lookup repeats every frame; offFever clears it.
    if (gm && gm->isContinue) FireSpawnPoint = fireSpawnPoint();

    CurrentFever = DestroyByContact2::FeverCount;
    if (CurrentFever <= 3) {
        // With 0.065 per point, 3 points fill 3 * 0.065 = 0.195 of the bar.
        if (timeBar) timeBar->setFillAmount(CurrentFever * CurrentTime);
        return;
    }
    FeverActivate();
}

void FeverBar::FeverActivate() {
    // Points strictly between 3 and 4 neither fill the bar nor start fever.
    if (CurrentFever < 4) return;
    FeverActivator::setFeveractive = true;
    if (!fireCreated && FireSpawnPoint && Fire) {
        FireInstance = eb::engine().spawn(Fire, FireSpawnPoint->position(), FireSpawnPoint->rotation(),
                                          FireSpawnPoint.get());
        // Keeps this per-frame call from spawning a fire each frame. It takes the spawn's result,
        // so a failed spawn is tried again on the next frame.
        fireCreated = static_cast<bool>(FireInstance);
    }
    if (timeBar) timeBar->color = colorToTurnTo;
    CoolDown();
}

void FeverBar::CoolDown() {
    // Coming from update the points are at least 4; the test matters when CoolDown is called on
    // its own.
    if (CurrentFever > 0) {
        CurrentFeverTime -= eb::time().deltaTime;
        // With 3 s left of 12 the bar stands at 0.25. A maxFeverTime of 0 gives an empty bar
        // instead of a division by zero.
        if (timeBar) timeBar->setFillAmount(maxFeverTime > 0 ? CurrentFeverTime / maxFeverTime : 0.0f);
    }
    offFever();
}

void FeverBar::offFever() {
    if (CurrentFeverTime > 0) return;
    FeverActivator::setFeveractive = false;
    fireCreated = false;
    if (FireInstance) eb::engine().destroy(FireInstance.get());
    // Sends the next update back to filling the bar; left at 4 or more, the points would start
    // fever again at once.
    DestroyByContact2::FeverCount = 0;
    if (timeBar) timeBar->color = colorToTurnBackTo;
    CurrentFeverTime = maxFeverTime;
    if (auto* gm = eb::engine().findObjectOfType<GameManager>()) gm->isContinue = false;
}

void FeverBar::reflect(eb::TypeBuilder<FeverBar>& t) {
    t.field("maxTime", &FeverBar::maxTime)
        .field("CurrentTime", &FeverBar::CurrentTime)
        .field("maxFeverTime", &FeverBar::maxFeverTime)
        .field("CurrentFeverTime", &FeverBar::CurrentFeverTime)
        .field("CurrentFever", &FeverBar::CurrentFever)
        .field("Fire", &FeverBar::Fire)
        .field("FireSpawnPoint", &FeverBar::FireSpawnPoint)
        .field("fireCreated", &FeverBar::fireCreated)
        .field("fillAmount", &FeverBar::fillAmount)
        .field("colorToTurnTo", &FeverBar::colorToTurnTo)
        .op("FeverActivate", &FeverBar::FeverActivate)
        .op("CoolDown", &FeverBar::CoolDown)
        .op("offFever", &FeverBar::offFever)
        .classField("setFeveractive", &FeverBar::setFeveractive);
}

// ---- FeverActivator ----

void FeverActivator::update() {
    CurrentFever = DestroyByContact2::FeverCount;
    FeverActivate();
}

void FeverActivator::FeverActivate() {
    // Runs on every frame of fever: each frame starts a fresh tween and a fresh
    // 15 s check, and the oldest check ends the fever.
    if (CurrentFever < 4) return;
    AnimateBar();
    if (Fire) Fire->setActive(true);
    setFeveractive = true;
    feverCoolDown();
}

void FeverActivator::feverCoolDown() {
    // Started by name, so the string must match the one registered in reflect.
    startRoutine("CheckIfActive");
}

void FeverActivator::AnimateBar() {
    eb::tweenScaleX(FeverMeter.get(), 0.0f, CurrentFever);
}

void FeverActivator::AnimateBarUp() {
    eb::tweenScaleX(FeverMeter.get(), 1.0f, CurrentFever);
}

eb::Routine FeverActivator::CheckIfActive() {
    co_await eb::WaitSeconds{15.0f};
    // At 60 frames a second about 900 checks are waiting after 15 s. The oldest clears the flag,
    // and those that wake while it is down stop here.
    if (!setFeveractive) co_return;
    setFeveractive = false;
    if (Fire) Fire->setActive(false);
    DestroyByContact2::FeverCount = 0;
}

void FeverActivator::reflect(eb::TypeBuilder<FeverActivator>& t) {
    t.field("Fire", &FeverActivator::Fire)
        .field("FeverMeter", &FeverActivator::FeverMeter)
        .field("CurrentFever", &FeverActivator::CurrentFever)
        .op("FeverActivate", &FeverActivator::FeverActivate)
        .op("feverCoolDown", &FeverActivator::feverCoolDown)
        .op("AnimateBar", &FeverActivator::AnimateBar)
        .op("AnimateBarUp", &FeverActivator::AnimateBarUp)
        .routine("CheckIfActive", &FeverActivator::CheckIfActive)
        .classField("setFeveractive", &FeverActivator::setFeveractive);
}

// ---- FeverDestruction ----

void FeverDestruction::onTriggerEnter(const eb::TriggerContact& c) {
    // Health drops and PlayerDeath runs once per matching entry: with health 3, damage 1 and the
    // tag listed twice, one contact leaves 1.
    contact::hitPerMatchingEntry(Tagz, c.tag(), playerHealth, damage, [this] { PlayerDeath(); });
}

void FeverDestruction::PlayerDeath() {
    if (playerHealth > 0) return;
    // The two calls below still read this component's members, so the removal must not free it
    // before this method returns.
    contact::explodeAndRemove(*this, explosion);
    GameOverScreen();
    addPoint();
}

void FeverDestruction::GameOverScreen() {
    // Shows its own panel only; the game manager's game-over state is untouched.
    if (AddGameOver && GameOver) GameOver->setActive(true);
}

void FeverDestruction::addPoint() {
    // Counts the "Player" entries of the list, not the tag that was hit: two entries and a
    // ScoreValue of 1 add 2.
    contact::addScorePerPlayerEntry(Tagz, ScoreValue);
}

void FeverDestruction::reflect(eb::TypeBuilder<FeverDestruction>& t) {
    t.field("playerHealth", &FeverDestruction::playerHealth)
        .field("damage", &FeverDestruction::damage)
        .field("GameOver", &FeverDestruction::GameOver)
        .field("explosion", &FeverDestruction::explosion)
        .field("AddGameOver", &FeverDestruction::AddGameOver)
        .field("Tagz", &FeverDestruction::Tagz)
        .field("ScoreValue", &FeverDestruction::ScoreValue)
        .field("GemValue", &FeverDestruction::GemValue)
        .op("PlayerDeath", &FeverDestruction::PlayerDeath)
        .op("GameOverScreen", &FeverDestruction::GameOverScreen)
        .op("addPoint", &FeverDestruction::addPoint);
}
