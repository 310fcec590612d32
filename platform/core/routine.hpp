/*
 * Wraps a coroutine frame in a move-only owner and keeps, in the frame's promise, what the routine
 * is waiting for. Each wait suspends and writes its kind and the current frame number there;
 * nothing resumes by itself, so a scheduler has to read the promise and resume the handle. The
 * clock and frame number used here must therefore agree with the ones that scheduler compares
 * against.
 */
#pragma once
// Waiting routines as C++20 coroutines. A routine runs at once up to its
// first wait when started, then resumes in the frame step for routines.
//
//   eb::Routine Spawner::spawnWaves() {
//       co_await eb::WaitSeconds{startWait};
//       while (true) { ...; co_await eb::NextFrame{}; }
//   }
#include <coroutine>
#include <cstdint>
#include <functional>
#include <utility>

namespace eb {

enum class WaitKind { None, Seconds, Frame, Until };

class Routine {
public:
    struct promise_type {
        WaitKind kind = WaitKind::None;
        double until = 0;
        std::uint64_t frame = 0;
        std::function<bool()> condition;

        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        // Suspending at the start leaves the body unrun until the first resume, so a routine can
        // still be refused before its code has any effect.
        std::suspend_always initial_suspend() noexcept { return {}; }
        // Suspending at the end keeps the finished frame allocated, so done() can still be asked
        // and the owner must destroy it.
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            destroy();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { destroy(); }

    Handle handle() const { return h_; }
    // Gives up ownership without destroying the frame; the caller has to destroy the handle from
    // here on.
    Handle release() { return std::exchange(h_, {}); }
    bool done() const { return !h_ || h_.done(); }

private:
    void destroy() {
        if (h_) h_.destroy();
        h_ = {};
    }
    Handle h_;
};

// Time source for waits, set by the engine.
double routineClock();
std::uint64_t routineFrame();

struct WaitSeconds {
    float seconds;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const {
        auto& p = h.promise();
        p.kind = WaitKind::Seconds;
        // An absolute time: at clock 12.0, a wait of 1.5 seconds stores 13.5.
        p.until = routineClock() + seconds;
        p.frame = routineFrame();
    }
    void await_resume() const noexcept {}
};

struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) const {
        h.promise().kind = WaitKind::Frame;
        h.promise().frame = routineFrame();
    }
    void await_resume() const noexcept {}
};

struct WaitUntil {
    std::function<bool()> condition;
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::Handle h) {
        h.promise().kind = WaitKind::Until;
        // Stored in the promise because the scheduler sees only that; it treats an empty condition
        // as met.
        h.promise().condition = std::move(condition);
        h.promise().frame = routineFrame();
    }
    void await_resume() const noexcept {}
};

} // namespace eb
