// The online table of the page, built in: HTTP through the browser's fetch
// (js/online.js), and no video decoding, since the page shows video
// creatives in a <video> element of its own.
//
// A request is made from a worker thread and blocks it until the answer is
// in, as on the desktop. fetch runs on the page's main thread, which is never
// blocked on a request: the worker starts it there and waits on a futex,
// asking `cancelled` between waits. Whoever of the two is done last frees the
// exchange, so a worker that gives up never leaves the main thread writing
// into freed memory.
#include "platform/services/analytics_queue.hpp"
#include "platform/services/online_module.hpp"

#include <emscripten.h>
#include <emscripten/threading.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

enum : int { kRunning = 0, kAnswered = 1, kAbandoned = 2 };

struct Exchange {
    std::atomic<int> state{kRunning};
    // The request, owned here: the main thread reads it when fetch starts.
    std::string url, method, body, contentType, headers;
    // The answer, written by the main thread (malloc'ed; freed with the exchange).
    long status = 0;
    char* answerBody = nullptr;
    std::size_t answerSize = 0;
    char *answerHeaders = nullptr, *answerType = nullptr, *answerUrl = nullptr, *answerError = nullptr;

    ~Exchange() {
        std::free(answerBody);
        std::free(answerHeaders);
        std::free(answerType);
        std::free(answerUrl);
        std::free(answerError);
    }
};

} // namespace

extern "C" {

// js/online.js, run on the main thread; answers through eb_web_fetch_answer.
void eb_web_fetch_start(Exchange* x, const char* url, const char* method, const char* body,
                        std::size_t bodySize, const char* contentType, const char* headers, double timeoutMs,
                        double maxBody, int followRedirects);

// Called by js/online.js on the main thread with the answer (all malloc'ed,
// any of them null). Takes ownership of them.
EMSCRIPTEN_KEEPALIVE void eb_web_fetch_answer(Exchange* x, int status, char* body, std::size_t bodySize,
                                              char* headers, char* type, char* url, char* error) {
    x->status = status;
    x->answerBody = body;
    x->answerSize = bodySize;
    x->answerHeaders = headers;
    x->answerType = type;
    x->answerUrl = url;
    x->answerError = error;
    int expected = kRunning;
    if (x->state.compare_exchange_strong(expected, kAnswered)) {
        emscripten_futex_wake(&x->state, 1);
        return;
    }
    delete x; // the worker gave up on it
}

// The page was hidden and may be closed any moment: what is queued goes now
// (as beacons, see js/online.js).
EMSCRIPTEN_KEEPALIVE void eb_web_online_leaving() {
    eb::services::AnalyticsQueue::uploadNow();
}

// Whether the worker gave up, so that a transfer under way can stop.
EMSCRIPTEN_KEEPALIVE int eb_web_fetch_abandoned(Exchange* x) {
    return x->state.load() == kAbandoned ? 1 : 0;
}
}

namespace {

void fail(EbHttpAnswer* answer, const char* text) {
    std::snprintf(answer->error, EB_ONLINE_TEXT, "%s", text);
}

void tell(EbHttpAnswer* answer, EbOnlineSink sink, const char* text) {
    if (sink && text && *text) sink(answer->user, text, std::char_traits<char>::length(text));
}

void httpPerform(const EbHttpRequest* request, EbHttpAnswer* answer) {
    answer->status = 0;
    answer->error[0] = '\0';
    if (emscripten_is_main_runtime_thread())
        return fail(answer, "a request cannot wait on the page's main thread");

    auto* x = new Exchange;
    x->url = request->url ? request->url : "";
    x->method = request->body ? "POST" : "GET";
    if (request->body) x->body.assign(request->body, request->bodySize);
    if (request->body && request->contentType) x->contentType = request->contentType;
    for (std::size_t i = 0; i < request->headerCount; ++i)
        x->headers += std::string(request->headers[i]) + "\n";
    // A browser does not say which redirect it followed, so a POST follows
    // none: after a 301, 302 or 303 it would go on as a GET, and a portal's
    // 200 to that would look like an accepted upload.
    const int follow = request->maxRedirects > 0 && !request->body ? 1 : 0;
    eb_web_fetch_start(x, x->url.c_str(), x->method.c_str(), x->body.data(), x->body.size(),
                       x->contentType.c_str(), x->headers.c_str(), static_cast<double>(request->timeoutMs),
                       static_cast<double>(request->maxBody), follow);

    // The main thread times the transfer out itself; this is only a backstop
    // for a page too busy to answer.
    using Clock = std::chrono::steady_clock;
    const auto giveUp = Clock::now() + std::chrono::milliseconds(request->timeoutMs + 5000);
    const char* why = nullptr;
    while (x->state.load() == kRunning) {
        emscripten_futex_wait(&x->state, kRunning, 50.0);
        if (x->state.load() != kRunning) break;
        if (request->cancelled && request->cancelled(request->cancelUser))
            why = "cancelled";
        else if (Clock::now() > giveUp)
            why = "timed out (the page did not answer)";
        if (!why) continue;
        int expected = kRunning;
        if (x->state.compare_exchange_strong(expected, kAbandoned))
            return fail(answer, why); // freed by the answer
        break;                        // answered meanwhile
    }

    answer->status = x->status;
    if (x->answerError && *x->answerError) {
        fail(answer, x->answerError);
    } else if (x->answerSize > 0) {
        answer->body(answer->user, x->answerBody, x->answerSize);
    }
    tell(answer, answer->headers, x->answerHeaders);
    tell(answer, answer->contentType, x->answerType);
    tell(answer, answer->url, x->answerUrl);
    delete x;
}

constexpr const char* kNoVideo = "not in this build: the page plays video creatives in a <video> element";

EbVideo* videoOpen(const void*, std::size_t, EbVideoInfo*, char* why) {
    std::snprintf(why, EB_ONLINE_TEXT, "%s", kNoVideo);
    return nullptr;
}

int videoNext(EbVideo*, double, std::uint8_t*, double*, char* why) {
    std::snprintf(why, EB_ONLINE_TEXT, "%s", kNoVideo);
    return -1;
}

void videoClose(EbVideo*) {}

void videoSound(const void*, std::size_t, int, EbOnlineSink, void*) {}

const EbOnlineApi kTable{
    EB_ONLINE_API_VERSION, sizeof(EbOnlineApi), httpPerform, videoOpen, videoNext, videoClose, videoSound,
};

} // namespace

// The page links the table in; there is no module to look for.
namespace eb::services::online {

const EbOnlineApi* api(std::string&) {
    return &kTable;
}

void setModuleFolder(std::filesystem::path) {}

std::vector<std::filesystem::path> searchFolders() {
    return {};
}

} // namespace eb::services::online
