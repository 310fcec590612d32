/*
 * Runs a function on a low-priority SDL thread that uses the object itself, which must therefore
 * stay in place until join().
 */
#include "platform/ui/ad_overlay.hpp"

#include <SDL.h>

namespace eb {

WorkerThread::WorkerThread(std::function<void()> body) : body_(std::move(body)) {
    thread_ = SDL_CreateThread(
        [](void* self) {
            SDL_SetThreadPriority(SDL_THREAD_PRIORITY_LOW);
            static_cast<WorkerThread*>(self)->body_();
            return 0;
        },
        "emberball-worker", this);
    if (!thread_) body_ = nullptr;
}

void WorkerThread::join() {
    if (thread_) SDL_WaitThread(static_cast<SDL_Thread*>(thread_), nullptr);
    // SDL_WaitThread frees the handle; clearing it makes a repeated join() harmless.
    thread_ = nullptr;
}

} // namespace eb
