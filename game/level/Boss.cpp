/*
 * Runs the boss fight's health, timers and movement as separate components. Hits reach BossHealth
 * through takeDamage, which updates the bar and, when it is empty, starts a delayed change of
 * scene. BossDeath and BossTimerScene act on elapsed time instead, each once when its clock
 * crosses deathTimer, and BossPacer keeps its object at a set distance from a tagged target.
 */
#include "game/level/Boss.hpp"

#include "game/core/names.hpp"
#include "game/feedback/haptics.hpp"
#include "platform/core/log.hpp"

#include <algorithm>

namespace {
void hide(const eb::Ref<eb::SceneObject>& obj) {
    if (obj) obj->setActive(false);
}
} // namespace

void BossHealth::start() {
    source = get<eb::AudioSource>();
    healthBar = get<eb::Image>();
    if (!healthBar)
        eb::log::error("BossHealth on \"" + object()->name() + "\" needs an Image on the same object");
    // Health itself, not a fraction: any health of 1 or more starts as a full bar.
    if (healthBar) healthBar->setFillAmount(CurrentFeverTime);
}

// The fill has to be set before bossDeath, which reads the remaining health back from the bar.
// With 5 of 5 health and a bossDamage of 1, the first hit shows 4 / 5 = 0.8.
void BossHealth::takeDamage() {
    CurrentFeverTime -= bossDamage;
    if (healthBar) healthBar->setFillAmount(CurrentFeverTime / maxFeverTime);
    playSound();
    bossDeath();
}

void BossHealth::playSound() {
    if (!source) return;
    // The clip is assigned before every play, so a different clip put on the source in the
    // meantime does not matter.
    source->clip = audioClip;
    source->play();
}

void BossHealth::bossDeath() {
    // Without an Image the same fraction is worked out from the health, so the boss can still die.
    float left =
        healthBar ? healthBar->fillAmount() : std::clamp(CurrentFeverTime / maxFeverTime, 0.0f, 1.0f);
    if (left > 0) return;
    // No guard: every hit after death repeats this and starts one more scene change.
    hide(Spawns);
    hide(LevelCompleted);
    hide(fireVocals);
    startRoutine(LoadDeathScene());
    eb::log::info("BOSS IS DEAD");
}

// Starts the same delayed scene change without testing the health or hiding anything.
void BossHealth::LoadBossDeath() {
    startRoutine(LoadDeathScene());
}

eb::Routine BossHealth::LoadDeathScene() {
    co_await eb::WaitSeconds{secToWait};
    eb::engine().loadScene(scenes::FinalBossDeath);
    // The stored level is the fight's own scene, not the death scene just requested.
    eb::prefs().setString(keys::CurrentLevel, std::string(scenes::FinalBoss));
}

void BossHealth::reflect(eb::TypeBuilder<BossHealth>& t) {
    t.field("maxFeverTime", &BossHealth::maxFeverTime)
        .field("CurrentFeverTime", &BossHealth::CurrentFeverTime)
        .field("bossDamage", &BossHealth::bossDamage)
        .field("audioClip", &BossHealth::audioClip)
        .field("secToWait", &BossHealth::secToWait)
        .field("Spawns", &BossHealth::Spawns)
        .field("LevelCompleted", &BossHealth::LevelCompleted)
        .field("fireVocals", &BossHealth::fireVocals)
        .op("takeDamage", &BossHealth::takeDamage)
        .op("playSound", &BossHealth::playSound)
        .op("bossDeath", &BossHealth::bossDeath)
        .op("LoadBossDeath", &BossHealth::LoadBossDeath)
        .routine("LoadDeathScene", &BossHealth::LoadDeathScene);
}

void BossTimeBar::AnimateBar1() {
    if (Goal) Goal->setActive(true);
    // hide() skips references that are not set, so content may leave out the boss or the continue
    // object.
    hide(Boss);
    hide(Continue);
    // Asked again every frame; a removed object reads absent, so this happens once.
    if (Spawners) eb::engine().destroy(Spawners.get());
}

// The first four fields belong to the base class TimeBar and are registered here for this type
// too.
void BossTimeBar::reflect(eb::TypeBuilder<BossTimeBar>& t) {
    t.field("MaxTime", &TimeBar::MaxTime)
        .field("ActiveTime", &TimeBar::ActiveTime)
        .field("Goal", &TimeBar::Goal)
        .field("Spawners", &TimeBar::Spawners)
        .field("Boss", &BossTimeBar::Boss)
        .field("Continue", &BossTimeBar::Continue)
        .op("AnimateBar1", &BossTimeBar::AnimateBar1);
}

void BossDeath::update() {
    // Once the limit is reached the clock stops, so update() sets off the explosion only once.
    // With deathTimer 3, a step from 2.99 to 3.01 passes on to destroyBoss and the next frame
    // returns here. A clock that starts at or past the limit never gets that far.
    if (ActiveTime >= deathTimer) return;
    ActiveTime += eb::time().deltaTime;
    destroyBoss();
}

void BossDeath::destroyBoss() {
    if (ActiveTime < deathTimer) return;
    auto& e = eb::engine();
    // The blast is spawned as an object of its own, so it can outlast the boss by 3 s. With no
    // explosion set, the removal, shake and vibration still happen.
    eb::SceneObject* blast =
        explosion ? e.spawn(explosion, object()->position(), eb::Quat::identity()) : nullptr;
    e.destroy(object());
    if (blast) e.destroy(blast, 3.0f);
    eb::log::info("Boss Has Exploded");
    feedback::shakeOnce();
    feedback::vibrate(eb::HapticImpact::Heavy);
}

void BossDeath::reflect(eb::TypeBuilder<BossDeath>& t) {
    t.field("deathTimer", &BossDeath::deathTimer)
        .field("ActiveTime", &BossDeath::ActiveTime)
        .field("explosion", &BossDeath::explosion)
        .op("destroyBoss", &BossDeath::destroyBoss);
}

void BossTimerScene::update() {
    if (ActiveTime >= deathTimer) return;
    ActiveTime += eb::time().deltaTime;
    // This is true only on the frame that crosses the limit, because the test at the top ends
    // every later update; the scene is therefore requested once from here.
    if (ActiveTime >= deathTimer) eb::engine().loadScene(levelToLoad);
}

// Tests the clock without advancing it, so a call before the time is up does nothing.
void BossTimerScene::loadScene() {
    if (ActiveTime >= deathTimer) eb::engine().loadScene(levelToLoad);
}

void BossTimerScene::reflect(eb::TypeBuilder<BossTimerScene>& t) {
    t.field("deathTimer", &BossTimerScene::deathTimer)
        .field("ActiveTime", &BossTimerScene::ActiveTime)
        .field("levelToLoad", &BossTimerScene::levelToLoad)
        .op("loadScene", &BossTimerScene::loadScene);
}

void BossPacer::update() {
    // A new ball after a continue is found again by its tag.
    if (!target_) target_ = eb::engine().findWithTag(targetTag);
    // With no target the object keeps its place, and the search is repeated on the next frame.
    if (!target_) return;
    eb::SceneObject* self = object();
    eb::Vec3 p = self->position();
    // Only X follows, with no smoothing: a target at X 10 and a lead of 4 put the object at 14,
    // while its own Y and Z are kept.
    self->setPosition({target_->position().x + lead, p.y, p.z});
}

void BossPacer::reflect(eb::TypeBuilder<BossPacer>& t) {
    t.field("targetTag", &BossPacer::targetTag).field("lead", &BossPacer::lead);
}
