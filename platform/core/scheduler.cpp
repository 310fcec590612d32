/*
 * Queues delayed calls and suspended routines for behaviours and runs those that are due by the
 * game clock. Routine slots own their coroutine frames: stopping one only nulls its behaviour
 * pointer, and a later sweep destroys the frame. Slots hold raw behaviour pointers, so dropRemoved
 * has to run while removed behaviours still exist; timed calls carry a weak pointer that is
 * checked first.
 */
#include "platform/core/scheduler.hpp"

#include "platform/core/engine.hpp"
#include "platform/core/log.hpp"

#include <algorithm>

namespace eb {

void Scheduler::invoke(Behaviour* b, std::string_view op, float delay) {
    if (!b || !b->typeInfo() || !b->typeInfo()->ops.count(std::string(op))) {
        log::error(
            "Trying to Invoke method: " + (b && b->typeInfo() ? b->typeInfo()->name : std::string("?")) +
            "." + std::string(op) + " couldn't be called.");
        return;
    }
    timedCalls_.push_back({b, b->weak_from_this(), std::string(op), time_.time + delay, timedSeq_++});
}

void Scheduler::cancelInvokes(Behaviour* b) {
    std::erase_if(timedCalls_, [b](const TimedCall& t) { return t.b == b; });
}

void Scheduler::runTimedCalls() {
    if (timedCalls_.empty()) return;
    // Calls not yet due move to the front and stay queued: at time 5.0, calls for 4.9, 6.0 and 5.0
    // leave only 6.0. The due ones are taken out before they run, because an operation may itself
    // call invoke and change timedCalls_.
    auto it = std::stable_partition(timedCalls_.begin(), timedCalls_.end(),
                                    [&](const TimedCall& t) { return t.at > time_.time + kTimeEpsilon; });
    std::vector<TimedCall> due(std::make_move_iterator(it), std::make_move_iterator(timedCalls_.end()));
    timedCalls_.erase(it, timedCalls_.end());
    // Calls due at the same time run in the order they were asked for.
    std::sort(due.begin(), due.end(),
              [](auto& a, auto& b) { return a.at != b.at ? a.at < b.at : a.seq < b.seq; });
    for (auto& t : due) {
        // Must succeed before t.b is touched; holding it also keeps the behaviour alive through
        // its own call.
        auto alive = t.alive.lock();
        if (!alive || t.b->removed()) continue;
        guarded(t.b, t.op.c_str(), [&] { Engine::callOperation(*t.b, t.op); });
    }
}

void Scheduler::startRoutine(Behaviour* b, Routine&& r) {
    Routine::Handle h = r.release();
    if (!h) return;
    if (b->removed() || !b->object() || !b->object()->activeInHierarchy()) {
        log::warning("Coroutine couldn't be started because the game object is inactive!");
        h.destroy();
        return;
    }
    h.resume(); // runs up to its first wait, as a call would
    if (h.done()) {
        h.destroy();
        return;
    }
    routines_.push_back({b, h});
}

// True means the name was found, even when the start is then refused because the object is
// inactive.
bool Scheduler::startRoutine(Behaviour* b, std::string_view name) {
    auto* info = b->typeInfo();
    auto it = info ? info->routines.find(std::string(name)) : decltype(info->routines.end()){};
    if (!info || it == info->routines.end()) {
        log::error("Coroutine '" + std::string(name) + "' couldn't be started!");
        return false;
    }
    startRoutine(b, it->second(*b));
    return true;
}

void Scheduler::stopRoutines(Behaviour* b) {
    // Frames are destroyed in the routine step, never while one is running.
    for (auto& r : routines_)
        if (r.b == b) r.b = nullptr;
}

bool Scheduler::ready(const Routine::promise_type& p) const {
    if (p.frame >= time_.frameCount) return false; // waited in this very frame
    switch (p.kind) {
    case WaitKind::Seconds:
        return time_.time + kTimeEpsilon >= p.until;
    case WaitKind::Until:
        return !p.condition || p.condition();
    case WaitKind::Frame:
    case WaitKind::None:
        return true;
    }
    return true;
}

// Compacts in place and keeps the order: dropping B from A, B, C destroys B's frame, moves C to
// slot 1 and leaves two slots. Handles are plain copies, so the resize destroys no frame.
template <class Keep> void Scheduler::sweepRoutines(Keep keep) {
    std::size_t w = 0;
    for (std::size_t i = 0; i < routines_.size(); ++i) {
        if (keep(routines_[i]))
            routines_[w++] = routines_[i];
        else
            routines_[i].h.destroy();
    }
    routines_.resize(w);
}

void Scheduler::runRoutines() {
    // Routines started during the step wait for the next frame.
    std::size_t n = routines_.size();
    for (std::size_t i = 0; i < n; ++i) {
        // A copy, because resuming may start another routine and reallocate routines_.
        RoutineSlot r = routines_[i];
        if (!r.b) continue;
        // Deactivating the object ends the routine for good; it does not pick up again on
        // reactivation.
        if (r.b->removed() || !r.b->object()->activeInHierarchy()) {
            routines_[i].b = nullptr;
            continue;
        }
        if (!ready(r.h.promise())) continue;
        r.h.resume();
        if (r.h.done()) routines_[i].b = nullptr;
    }
    sweepRoutines([](const RoutineSlot& r) { return r.b && !r.h.done(); });
}

void Scheduler::dropRemoved() {
    sweepRoutines([](const RoutineSlot& r) { return r.b && !r.b->removed(); });
}

void Scheduler::clear() {
    // Stopped slots still own a frame, so the behaviour pointer is not checked.
    for (auto& r : routines_)
        r.h.destroy();
    routines_.clear();
    timedCalls_.clear();
}

} // namespace eb
