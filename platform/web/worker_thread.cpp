// Workers are the page's threads: web workers sharing the game's memory,
// started from a pool made with the page, so that starting one never waits
// for the browser's event loop.
#include "platform/ui/ad_overlay.hpp"

#include <system_error>
#include <thread>

namespace eb {

WorkerThread::WorkerThread(std::function<void()> body) : body_(std::move(body)) {
    try {
        thread_ = new std::thread([this] { body_(); });
    } catch (const std::system_error&) {
        body_ = nullptr;
    }
}

void WorkerThread::join() {
    auto* t = static_cast<std::thread*>(thread_);
    thread_ = nullptr;
    if (!t) return;
    t->join();
    delete t;
}

} // namespace eb
