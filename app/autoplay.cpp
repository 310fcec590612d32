/*
 * Searches for a winning run by playing the level again and again, adding one pointer press at a
 * time for as long as an extra press helps. Each attempt starts a new session, steps it at a fixed
 * frame time and learns from the captured log whether the run was won or lost. The set of press
 * frames kept so far is carried from round to round and ends up in the replay.
 */
#include "app/autoplay.hpp"

#include "platform/core/log.hpp"

#include <filesystem>

namespace fs = std::filesystem;

namespace {

struct Attempt {
    Outcome outcome = Outcome::Running;
    long long endFrame = 0; // frame of the win or the loss
};

Attempt play(const SessionSetup& base, const std::set<long long>& presses, double dt, long long maxFrames) {
    // Every attempt starts from an empty data folder, as a new player would.
    SessionSetup s = base;
    std::error_code ec;
    // Whatever the setup's data folder holds is deleted on each attempt, so callers must pass a
    // folder whose contents can be lost.
    fs::remove_all(s.data, ec);
    fs::create_directories(s.data, ec);
    eb::log::startCapture();
    std::string error;
    int code = 0;
    Attempt a;
    auto engine = startSession(s, error, code);
    if (!engine) {
        eb::log::stopCapture();
        // A first attempt that cannot start counts as lost at frame 0, which leaves no earlier
        // frame to try, so the search stops there.
        a.outcome = Outcome::Lost;
        return a;
    }
    for (long long f = 1; f <= maxFrames; ++f) {
        if (presses.count(f)) engine->input().pointerPressed = true;
        engine->frame(static_cast<float>(dt));
        Outcome o = outcomeFromLog();
        if (o != Outcome::Running) {
            a.outcome = o;
            a.endFrame = f;
            break;
        }
        a.endFrame = f;
    }
    engine.reset();
    eb::log::stopCapture();
    return a;
}

} // namespace

AutoplayResult autoplay(const SessionSetup& setup, double dt, long long maxFrames) {
    AutoplayResult r;
    eb::LogLevel saved = eb::log::level();
    eb::log::setLevel(eb::LogLevel::Off);
    std::set<long long> presses;
    Attempt best = play(setup, presses, dt, maxFrames);
    ++r.attempts;
    // Greedy: before each death, try one more press in the second before it and
    // keep the press that carries the ball furthest; a win ends the search.
    for (int round = 0; round < 200 && best.outcome == Outcome::Lost; ++round) {
        Attempt pick = best;
        long long pickFrame = -1;
        long long from = std::max(1LL, best.endFrame - static_cast<long long>(1.0 / dt));
        // With dt 0.02 and a loss at frame 200, from is 150 and the trials press at 199, 197 and
        // so on down to 151.
        for (long long f = best.endFrame - 1; f >= from; f -= 2) {
            if (presses.count(f)) continue;
            auto trial = presses;
            trial.insert(f);
            Attempt a = play(setup, trial, dt, maxFrames);
            ++r.attempts;
            // A trial still running at maxFrames beats any loss, and between losses only a
            // strictly later one counts, so ties keep the earlier pick.
            bool better = a.outcome == Outcome::Won || (a.outcome != Outcome::Lost) ||
                          (pick.outcome == Outcome::Lost && a.endFrame > pick.endFrame);
            if (better) {
                pick = a;
                pickFrame = f;
                if (a.outcome == Outcome::Won) break;
            }
        }
        if (pickFrame < 0) break;
        presses.insert(pickFrame);
        best = pick;
    }
    eb::log::setLevel(saved);
    r.won = best.outcome == Outcome::Won;
    r.replay.seed = setup.seed;
    r.replay.dt = dt;
    r.replay.scene = setup.scene;
    r.replay.frames = best.endFrame + (r.won ? 30 : 0);
    r.replay.presses = presses;
    r.message = r.won ? "won at frame " + std::to_string(best.endFrame)
                      : (best.outcome == Outcome::Lost ? "lost at frame " : "still running at frame ") +
                            std::to_string(best.endFrame);
    return r;
}
