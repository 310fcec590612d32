/*
 * Carries a boss fight from the first hit to the scene after it. BossHealth lowers its bar on a
 * hit and has BossFlinch stagger the model; at zero it has the model fall and loads the death
 * scene after a delay. BossDeath and BossTimerScene work by time instead, acting on the frame
 * their ActiveTime reaches the limit. The rest move things during the fight: a boss that keeps its
 * distance from a tagged target, and shards that drop onto their shadows.
 */
#include "game/level/Boss.hpp"

#include "game/core/names.hpp"
#include "game/feedback/haptics.hpp"
#include "platform/core/log.hpp"

#include <algorithm>
#include <cmath>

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

void BossHealth::takeDamage() {
    CurrentFeverTime -= bossDamage;
    // Must come before bossDeath, which reads the health left back from the bar. Health 9 of 10
    // gives a fill of 0.9.
    if (healthBar) healthBar->setFillAmount(CurrentFeverTime / maxFeverTime);
    // The killing blow staggers first and falls a moment later in bossDeath; the fall wins,
    // because BossFlinch::update tests it first.
    if (reaction) reaction->flinch();
    playSound();
    bossDeath();
}

void BossHealth::playSound() {
    if (!source) return;
    source->clip = audioClip;
    source->play();
}

void BossHealth::bossDeath() {
    // Without an Image the fraction is worked out here, clamped so that overkill counts as empty:
    // health -2 of 10 gives -0.2, then 0.
    float left =
        healthBar ? healthBar->fillAmount() : std::clamp(CurrentFeverTime / maxFeverTime, 0.0f, 1.0f);
    if (left > 0) return;
    // No guard: every hit after death repeats this and starts one more scene change.
    hide(Spawns);
    hide(LevelCompleted);
    hide(fireVocals);
    // The boss answers the killing blow on this frame, not after the scene change.
    if (reaction) reaction->fall();
    startRoutine(LoadDeathScene());
    eb::log::info("BOSS IS DEAD");
}

// Goes straight to the delayed scene change, with no health test, no hiding and no fall.
void BossHealth::LoadBossDeath() {
    startRoutine(LoadDeathScene());
}

eb::Routine BossHealth::LoadDeathScene() {
    co_await eb::WaitSeconds{secToWait};
    eb::engine().loadScene(scenes::FinalBossDeath);
    // Stored after the load is requested, so this relies on the load not ending the routine at
    // once.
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
        .field("reaction", &BossHealth::reaction)
        .op("takeDamage", &BossHealth::takeDamage)
        .op("playSound", &BossHealth::playSound)
        .op("bossDeath", &BossHealth::bossDeath)
        .op("LoadBossDeath", &BossHealth::LoadBossDeath)
        .routine("LoadDeathScene", &BossHealth::LoadDeathScene);
}

void BossTimeBar::AnimateBar1() {
    if (Goal) Goal->setActive(true);
    hide(Boss);
    hide(Continue);
    // Asked again every frame; a removed object reads absent, so this happens once.
    if (Spawners) eb::engine().destroy(Spawners.get());
}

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
    // Lets the blast happen on one frame only: 4.99 + 0.02 passes a limit of 5, and the next
    // update returns here. An ActiveTime that starts at the limit never fires from update.
    if (ActiveTime >= deathTimer) return;
    ActiveTime += eb::time().deltaTime;
    destroyBoss();
}

void BossDeath::destroyBoss() {
    if (ActiveTime < deathTimer) return;
    auto& e = eb::engine();
    // Spawned while the boss still has a position to read. The blast is an object of its own, so
    // it can outlast the boss by 3 s.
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
    if (ActiveTime >= deathTimer) eb::engine().loadScene(levelToLoad);
}

void BossTimerScene::loadScene() {
    // Unlike update, this asks for the load again on every call once the time is up.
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
    // Until a target is found the boss holds its place.
    if (!target_) return;
    eb::SceneObject* self = object();
    eb::Vec3 p = self->position();
    // Only X follows, worked out afresh each frame so the gap cannot drift: a target at 20 with a
    // lead of 8 puts the boss at 28.
    self->setPosition({target_->position().x + lead, p.y, p.z});
}

void BossPacer::reflect(eb::TypeBuilder<BossPacer>& t) {
    t.field("targetTag", &BossPacer::targetTag).field("lead", &BossPacer::lead);
}

void FallingShard::start() {
    // Set before placeShadow, which measures the fall from it.
    startY_ = object()->position().y;
    placeShadow();
}

void FallingShard::update() {
    eb::SceneObject* self = object();
    eb::Vec3 p = self->position();
    if (p.y > restY) {
        // Lands exactly on restY however long the frame: 0.1 above it with a step of 0.2 does not
        // sink below.
        p.y = std::max(restY, p.y - fallSpeed * eb::time().deltaTime);
        self->setPosition(p);
    }
    placeShadow();
}

void FallingShard::placeShadow() {
    eb::SceneObject* s = object()->findChild(shadow);
    if (!s) return;
    eb::Vec3 p = object()->position();
    // As a child the shadow would sink with the shard, so its height is put back each time.
    s->setPosition({p.x, shadowY, p.z});
    // The floor avoids a division by zero when the shard starts at or below restY.
    float drop = std::max(startY_ - restY, 0.001f);
    float near = 1.0f - std::clamp((p.y - restY) / drop, 0.0f, 1.0f);
    // Grows from 0.45 at the start height to 1 at rest; halfway down it is 0.45 + 0.275 = 0.725.
    float k = 0.45f + 0.55f * near;
    s->setLocalScale({k, 1, k});
}

void FallingShard::reflect(eb::TypeBuilder<FallingShard>& t) {
    t.field("fallSpeed", &FallingShard::fallSpeed)
        .field("restY", &FallingShard::restY)
        .field("shadowY", &FallingShard::shadowY)
        .field("shadow", &FallingShard::shadow);
}

void BossFlinch::start() {
    if (!model) model = object();
    rest_ = model->localRotation();
    // Walks the model's whole subtree and keeps each mesh's own emission, which update restores
    // after a flash.
    std::vector<eb::SceneObject*> todo{model.get()};
    while (!todo.empty()) {
        eb::SceneObject* o = todo.back();
        todo.pop_back();
        for (auto* m : o->getAll<eb::Mesh>())
            lit_.push_back({m, m->emission});
        for (auto* c : o->children())
            todo.push_back(c);
    }
    // Comes last because fall lights the meshes collected above.
    if (fallAtStart) fall();
}

void BossFlinch::flash(float seconds) {
    // A short flash never cuts off a longer one already running.
    flashLeft_ = std::max(flashLeft_, seconds);
    for (auto& l : lit_)
        if (l.mesh) l.mesh->emission = flashColor;
}

void BossFlinch::flinch() {
    if (falling_) return;
    flash(flashTime);
    staggerLeft_ = staggerTime;
}

void BossFlinch::fall() {
    // BossHealth may call this again on later hits; the roar, the shake and the fall itself happen
    // once.
    if (falling_) return;
    falling_ = true;
    flash(flashTime * 3);
    if (roar) roar->play();
    feedback::shakeOnce();
    feedback::vibrate(eb::HapticImpact::Heavy);
}

void BossFlinch::update() {
    float dt = eb::time().deltaTime;
    if (flashLeft_ > 0) {
        flashLeft_ -= dt;
        // The falling boss flickers until it is gone.
        bool lit = flashLeft_ > 0 || (falling_ && std::fmod(fallTime_, 0.16f) < 0.08f);
        for (auto& l : lit_)
            if (l.mesh) l.mesh->emission = lit ? flashColor : l.emission;
        // Keeps this block running during the fall, so the fall clock decides the flicker: lit for
        // the first 0.08 s of every 0.16 s, so lit at 0.20 s and dark at 0.28 s.
        if (falling_ && flashLeft_ <= 0) flashLeft_ = 1e-6f;
    }
    if (!model) return;
    if (falling_) {
        fallTime_ += dt;
        eb::Vec3 p = object()->position();
        // Gravity times the time fallen is the current speed: 10 * 0.5 s * a 0.02 s frame drops it
        // by 0.1.
        p.y -= fallGravity * fallTime_ * dt;
        object()->setPosition(p);
        // Built from the rest pose each frame, not added to the last one. A fallSpin of 100 gives
        // 30 about X and 100 about Z after 1 s.
        model->setLocalRotation(rest_ *
                                eb::Quat::euler({fallSpin * fallTime_ * 0.3f, 0, fallSpin * fallTime_}));
    } else if (staggerLeft_ > 0) {
        staggerLeft_ = std::max(0.0f, staggerLeft_ - dt);
        // Half a sine wave: 0 at the hit, 1 midway and 0 again at the end, so the last step leaves
        // the model in its rest pose.
        float k = std::sin(3.14159265f * staggerLeft_ / staggerTime);
        model->setLocalRotation(rest_ * eb::Quat::euler({0, 0, staggerAngle * k}));
    }
}

void BossFlinch::reflect(eb::TypeBuilder<BossFlinch>& t) {
    t.field("model", &BossFlinch::model)
        .field("flashColor", &BossFlinch::flashColor)
        .field("flashTime", &BossFlinch::flashTime)
        .field("staggerAngle", &BossFlinch::staggerAngle)
        .field("staggerTime", &BossFlinch::staggerTime)
        .field("roar", &BossFlinch::roar)
        .field("fallGravity", &BossFlinch::fallGravity)
        .field("fallSpin", &BossFlinch::fallSpin)
        .field("fallAtStart", &BossFlinch::fallAtStart)
        .op("flinch", &BossFlinch::flinch)
        .op("fall", &BossFlinch::fall);
}
