#pragma once
// Timed calls of behaviours' operations and their waiting routines. The
// engine runs both once a frame, after the updates; everything a behaviour
// scheduled ends with its object.
#include "platform/core/routine.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace eb {

class Behaviour;
class Object;
struct Time;

class Scheduler {
public:
    explicit Scheduler(const Time& time) : time_(time) {}
    ~Scheduler() { clear(); }
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // Calls the registered operation `op` of `b` after `delay` seconds of game time.
    void invoke(Behaviour* b, std::string_view op, float delay);
    void cancelInvokes(Behaviour* b);
    // Runs the routine up to its first wait; an inactive object refuses it.
    void startRoutine(Behaviour* b, Routine&& r);
    bool startRoutine(Behaviour* b, std::string_view name);
    void stopRoutines(Behaviour* b);
    std::size_t routineCount() const { return routines_.size(); }

    // The frame's steps.
    void runTimedCalls();
    void runRoutines();
    // Frees the routines of removed behaviours (before the behaviours can be freed).
    void dropRemoved();
    void clear();

private:
    struct TimedCall {
        Behaviour* b;
        std::weak_ptr<Object> alive;
        std::string op;
        double at;
        std::uint64_t seq;
    };
    struct RoutineSlot {
        Behaviour* b; // null once stopped or done
        Routine::Handle h;
    };
    bool ready(const Routine::promise_type& p) const;
    template <class Keep> void sweepRoutines(Keep keep);

    const Time& time_;
    std::vector<TimedCall> timedCalls_;
    std::uint64_t timedSeq_ = 0;
    std::vector<RoutineSlot> routines_;
};

} // namespace eb
