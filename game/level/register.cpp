/*
 * Enters the level's component types in the engine's type registry, each under a text name equal
 * to its class name.
 */
#include "game/register.hpp"

#include "game/level/Boss.hpp"
#include "game/level/CameraFollow.hpp"
#include "game/level/DeathConfetti.hpp"
#include "game/level/LevelStars.hpp"
#include "game/level/Platforms.hpp"
#include "game/level/TapLesson.hpp"
#include "game/level/TimeBar.hpp"
#include "game/level/Timer.hpp"
#include "game/level/TimerCountdown.hpp"
#include "platform/core/engine.hpp"

// Component types of this subsystem (their class-wide fields are declared in reflect()).
void registerLevelTypes(eb::Engine& engine) {
    // Held by reference, so the additions land in the engine's own registry.
    auto& r = engine.types();
    r.add<Timer>("Timer");
    r.add<TimeBar>("TimeBar");
    r.add<TimerCountdown>("TimerCountdown");
    r.add<CameraFollow>("CameraFollow");
    r.add<BossHealth>("BossHealth");
    // BossTimeBar has its own entry beside its base class TimeBar, since each call registers one
    // class; a new component needs a line of its own here.
    r.add<BossTimeBar>("BossTimeBar");
    r.add<BossDeath>("BossDeath");
    r.add<BossTimerScene>("BossTimerScene");
    r.add<DeathConfetti>("DeathConfetti");
    r.add<BossPacer>("BossPacer");
    r.add<FallingShard>("FallingShard");
    r.add<BossFlinch>("BossFlinch");
    r.add<LevelStars>("LevelStars");
    r.add<MovingPlatform>("MovingPlatform");
    r.add<SinkingPlatform>("SinkingPlatform");
    r.add<TapLesson>("TapLesson");
}
