#include "platform/ui/ad_overlay.hpp"

#include <sys/resource.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace eb {

WorkerThread::WorkerThread(std::function<void()> body) : body_(std::move(body)) {
    try {
        thread_ = new std::thread([this] {
            // Lowers this thread alone (Linux gives each thread its own nice value).
            setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), 19);
            body_();
        });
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
