#include "tools/levels/autoplay.hpp"

#include "game/hazards/Fever.hpp"
#include "platform/core/log.hpp"
#include "platform/physics/physics.hpp"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>

namespace fs = std::filesystem;

// Stretches where the ball must be in the air: gaps between floors and the
// fronts of raised floors, read from the loaded scene.
std::vector<Leap> leapsOf(eb::Engine& e) {
    struct Span {
        float a, b, top;
    };
    std::vector<Span> spans;
    for (auto* o : e.findAllWithTag("Floor")) {
        eb::Vec3 p = o->position(), s = o->lossyScale();
        spans.push_back({p.x - s.x / 2, p.x + s.x / 2, p.y + s.y / 2});
    }
    std::sort(spans.begin(), spans.end(), [](const Span& l, const Span& r) { return l.a < r.a; });
    std::vector<Leap> leaps;
    if (spans.empty()) return leaps;
    float reach = spans[0].b, top = spans[0].top;
    for (std::size_t i = 1; i < spans.size(); ++i) {
        if (spans[i].top > top + 0.01f)
            leaps.push_back({spans[i].a, spans[i].a + 1});
        else if (spans[i].a > reach)
            leaps.push_back({reach, spans[i].a});
        reach = std::max(reach, spans[i].b);
    }
    return leaps;
}

// Jumps shortly before each leap and again when sinking over one; `presses`
// gets the frames it pressed on.
bool policyPress(eb::Engine& e, const std::vector<Leap>& leaps, long long frame, long long& lastPress) {
    auto* ball = e.findWithTag("Player");
    auto* body = ball ? ball->get<eb::RigidBody>() : nullptr;
    if (!body || frame - lastPress <= 12) return false;
    eb::Vec3 p = ball->position(), v = body->velocity();
    for (auto& l : leaps) {
        bool takeOff = p.x > l.from - 1.8f && p.x < l.from - 1.6f;
        bool rescue = p.x > l.from && p.x < l.to && v.y < -1 && p.y < 1.3f;
        if (takeOff || rescue) {
            lastPress = frame;
            return true;
        }
    }
    return false;
}

namespace {

struct Attempt {
    Outcome outcome = Outcome::Running;
    long long endFrame = 0; // frame of the win or the loss
    long long burning = 0;  // frames on fire
    long long above = 0;    // last frame the ball was above the course
    eb::Vec3 ball;          // where the ball was last seen
    float progress = -1e9f; // furthest forward the ball got while still above the course
    bool beats(const Attempt& o) const {
        if (outcome != Outcome::Lost) return o.outcome == Outcome::Lost;
        if (o.outcome != Outcome::Lost) return false;
        // A fall is fatal long before it ends the game, so distance on the course ranks first.
        if (progress != o.progress) return progress > o.progress + 0.05f;
        return endFrame > o.endFrame;
    }
};

Attempt play(const LevelSetup& base, std::set<long long>& presses, double dt, long long maxFrames,
             bool usePolicy = false) {
    // Every attempt starts from an empty data folder, as a new player would.
    std::error_code ec;
    fs::remove_all(base.data, ec);
    fs::create_directories(base.data, ec);
    SessionSetup s{base.content, base.data, base.seed, base.scene};
    s.captureLog = true;
    std::string error;
    int code = 0;
    Attempt a;
    auto session = Session::start(std::move(s), error, code);
    if (!session) {
        a.outcome = Outcome::Lost;
        return a;
    }
    eb::Engine* engine = &session->engine();
    std::vector<Leap> leaps = usePolicy ? leapsOf(*engine) : std::vector<Leap>{};
    long long lastPress = -100;
    for (long long f = 1; f <= maxFrames; ++f) {
        if (usePolicy && policyPress(*engine, leaps, f, lastPress)) presses.insert(f);
        if (presses.count(f)) engine->input().pointerPressed = true;
        engine->frame(static_cast<float>(dt));
        a.burning += FeverActivator::setFeveractive;
        if (auto* b = engine->findWithTag("Player")) {
            a.ball = b->position();
            if (a.ball.y > -1.0f) {
                a.progress = std::max(a.progress, a.ball.x);
                a.above = f;
            }
        }
        Outcome o = session->outcome();
        if (o != Outcome::Running) {
            a.outcome = o;
            a.endFrame = f;
            break;
        }
        a.endFrame = f;
    }
    // After the final boss the death scene leads to the credits on its own:
    // the replay runs on until they are reached.
    if (a.outcome == Outcome::Won && session->logged("BOSS IS DEAD"))
        for (long long f = a.endFrame + 1; f <= a.endFrame + static_cast<long long>(60 / dt); ++f) {
            engine->frame(static_cast<float>(dt));
            if (engine->sceneName() == "EndCredits") {
                a.endFrame = f;
                break;
            }
        }
    return a;
}

} // namespace

Outcome playPresses(const LevelSetup& setup, const std::set<long long>& presses, double dt,
                    long long maxFrames) {
    auto copy = presses;
    return play(setup, copy, dt, maxFrames).outcome;
}

std::set<long long> shiftedPresses(const std::set<long long>& presses, int trial, int shift) {
    // mt19937 is the same everywhere; the modulo keeps the draw free of library choices.
    std::mt19937 rng(static_cast<std::uint32_t>(trial) * 2654435761u + 1);
    std::set<long long> out;
    for (long long p : presses)
        out.insert(std::max(1LL, p + static_cast<long long>(rng() % (2 * shift + 1)) - shift));
    return out;
}

Forgiveness forgiveness(const LevelSetup& setup, const Replay& replay, int trials, int shift) {
    eb::LogLevel saved = eb::log::level();
    eb::log::setLevel(eb::LogLevel::Off);
    LevelSetup s = setup;
    s.seed = replay.seed;
    s.scene = replay.scene;
    // A late press can win a little later than the recording did.
    long long frames = replay.frames + static_cast<long long>(2.0 / replay.dt);
    Forgiveness f;
    f.exactWins = playPresses(s, replay.presses, replay.dt, frames) == Outcome::Won;
    for (int t = 0; t < trials; ++t) {
        ++f.trials;
        if (playPresses(s, shiftedPresses(replay.presses, t, shift), replay.dt, frames) == Outcome::Won)
            ++f.wins;
    }
    eb::log::setLevel(saved);
    return f;
}

RunShares runShares(const LevelSetup& setup, const Replay& replay) {
    eb::LogLevel saved = eb::log::level();
    eb::log::setLevel(eb::LogLevel::Off);
    LevelSetup s = setup;
    s.seed = replay.seed;
    s.scene = replay.scene;
    RunShares r;
    r.length = replay.frames;
    std::set<long long> none;
    Attempt idle = play(s, none, replay.dt, replay.frames);
    r.untouchedLost = idle.outcome == Outcome::Lost;
    // A ball still alive at the end (held up by a wall, say) survived it all.
    r.survived = r.untouchedLost ? idle.endFrame : replay.frames;
    auto presses = replay.presses;
    Attempt win = play(s, presses, replay.dt, replay.frames);
    r.exactWins = win.outcome == Outcome::Won;
    r.played = win.endFrame;
    r.burning = win.burning;
    eb::log::setLevel(saved);
    return r;
}

std::set<long long> centrePresses(const LevelSetup& setup, std::set<long long> presses, double dt,
                                  long long maxFrames, int& attempts) {
    eb::LogLevel saved = eb::log::level();
    eb::log::setLevel(eb::LogLevel::Off);
    // A win by frame-perfect presses says little: move each press to the middle
    // of the frames it still wins from, so a real finger has room either side.
    for (int pass = 0; pass < 2; ++pass)
        for (long long p : std::vector<long long>(presses.begin(), presses.end())) {
            if (!presses.count(p)) continue;
            auto winsWith = [&](long long at) {
                auto trial = presses;
                trial.erase(p);
                if (at < 1 || trial.count(at)) return false;
                trial.insert(at);
                ++attempts;
                return play(setup, trial, dt, maxFrames).outcome == Outcome::Won;
            };
            long long lo = 0, hi = 0;
            while (lo > -8 && winsWith(p + lo - 1))
                --lo;
            while (hi < 8 && winsWith(p + hi + 1))
                ++hi;
            long long mid = p + (lo + hi) / 2;
            if (mid != p) {
                presses.erase(p);
                presses.insert(mid);
            }
        }
    presses = steadyPresses(setup, presses, dt, maxFrames, attempts);
    eb::log::setLevel(saved);
    return presses;
}

std::set<long long> steadyPresses(const LevelSetup& setup, std::set<long long> presses, double dt,
                                  long long maxFrames, int& attempts) {
    // Each press's window is found with the others held still, but a finger
    // misses every press at once: move presses to where the most wins survive
    // that. Trials numbered apart from the ones forgiveness counts, so the
    // measure is not what the search was fitted to.
    constexpr int kTrials = 24, kFirstTrial = 100000, kReach = 5;
    auto wins = [&](const std::set<long long>& ps) {
        int n = 0;
        for (int t = 0; t < kTrials; ++t) {
            ++attempts;
            if (playPresses(setup, shiftedPresses(ps, kFirstTrial + t, 2), dt, maxFrames) == Outcome::Won)
                ++n;
        }
        return n;
    };
    int best = wins(presses);
    for (int pass = 0; pass < 2 && best < kTrials; ++pass) {
        bool moved = false;
        for (long long p : std::vector<long long>(presses.begin(), presses.end())) {
            long long at = p;
            for (long long d = -kReach; d <= kReach && best < kTrials; ++d) {
                auto trial = presses;
                trial.erase(at);
                if (d == 0 || p + d < 1 || trial.count(p + d)) continue;
                trial.insert(p + d);
                ++attempts;
                if (playPresses(setup, trial, dt, maxFrames) != Outcome::Won) continue;
                if (int w = wins(trial); w > best) {
                    best = w;
                    presses = trial;
                    at = p + d;
                    moved = true;
                }
            }
        }
        if (!moved) break;
    }
    return presses;
}

AutoplayResult autoplay(const LevelSetup& setup, double dt, long long maxFrames) {
    AutoplayResult r;
    eb::LogLevel saved = eb::log::level();
    eb::log::setLevel(eb::LogLevel::Off);
    // The leap policy usually wins outright; the search below mends what it misses.
    std::set<long long> presses;
    Attempt best = play(setup, presses, dt, maxFrames, true);
    ++r.attempts;
    // Greedy: before each death, try one more press in the time before it and
    // keep the press that carries the ball furthest; a win ends the search.
    for (int round = 0; round < 200 && best.outcome == Outcome::Lost; ++round) {
        Attempt pick = best;
        long long pickFrame = -1;
        // A ball on fire that falls lives on in the lava until the fire is
        // out: the mistake is before the fall, not before the game over.
        const long long death = std::min(best.endFrame, best.above + 1);
        // Look further back when no press just before the death helps.
        for (double window : {1.0, 2.5, 5.0}) {
            long long from = std::max(1LL, death - static_cast<long long>(window / dt));
            for (long long f = death - 1; f >= from; f -= 2) {
                if (presses.count(f)) continue;
                auto trial = presses;
                trial.insert(f);
                Attempt a = play(setup, trial, dt, maxFrames);
                ++r.attempts;
                if (a.beats(pick)) {
                    pick = a;
                    pickFrame = f;
                    if (a.outcome == Outcome::Won) break;
                }
            }
            if (pickFrame >= 0) break;
        }
        long long pickSecond = -1;
        if (pickFrame < 0) {
            // Some leaps need both jumps: try pairs a double jump apart.
            long long from = std::max(1LL, death - static_cast<long long>(3.0 / dt));
            for (long long f = death - 1; f >= from && pick.outcome == Outcome::Lost; f -= 3)
                for (long long gap : {10, 16, 22, 28}) {
                    if (presses.count(f) || presses.count(f + gap) || f + gap >= death) continue;
                    auto trial = presses;
                    trial.insert(f);
                    trial.insert(f + gap);
                    Attempt a = play(setup, trial, dt, maxFrames);
                    ++r.attempts;
                    if (a.beats(pick)) {
                        pick = a;
                        pickFrame = f;
                        pickSecond = f + gap;
                        if (a.outcome == Outcome::Won) break;
                    }
                }
        }
        if (pickFrame < 0) break;
        presses.insert(pickFrame);
        if (pickSecond >= 0) presses.insert(pickSecond);
        best = pick;
    }
    if (best.outcome == Outcome::Won) {
        presses = centrePresses(setup, presses, dt, maxFrames, r.attempts);
        best = play(setup, presses, dt, maxFrames);
        ++r.attempts;
    }
    eb::log::setLevel(saved);
    r.won = best.outcome == Outcome::Won;
    r.replay.seed = setup.seed;
    r.replay.dt = dt;
    r.replay.scene = setup.scene;
    r.replay.frames = best.endFrame + (r.won ? 30 : 0);
    r.replay.presses = presses;
    char where[96];
    std::snprintf(where, sizeof where, " (ball last at %.1f, %.1f, %.1f)", best.ball.x, best.ball.y,
                  best.ball.z);
    r.message = (r.won                           ? "won at frame "
                 : best.outcome == Outcome::Lost ? "lost at frame "
                                                 : "still running at frame ") +
                std::to_string(best.endFrame) + where;
    return r;
}
