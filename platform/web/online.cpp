// The online table of the page, built in: HTTP through the browser's fetch
// (js/online.js), and video creatives in a <video> element of the page
// (js/video.js) instead of a decoder.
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

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <new>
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

// Video creatives play in a <video> element over the canvas (js/video.js):
// the browser decodes them. The game's player still asks for pictures, so
// each one answered is a black pixel under the element, timed by the
// element's own clock; the ad's skip control, trackers and end stay the
// game's. Holes in the element leave the label and the skip control seen.
struct Video {
    std::atomic<std::int32_t> state{0}; // the futex word: see VideoState
    std::int32_t unused = 0;
    double width = 0, height = 0, duration = 0; // written by the page before `state`
    double time = 0;                            // the element's currentTime, written by the page
    double wanted = 0;                          // the ad's clock, written here
    std::atomic<std::int32_t> ended{0}, failed{0};
    char why[EB_ONLINE_TEXT] = {};
    int answered = 0; // pictures answered: the first is the probe's, from the metadata
};
// js/video.js reads and writes these places.
static_assert(offsetof(Video, width) == 8 && offsetof(Video, time) == 32 && offsetof(Video, wanted) == 40);
static_assert(offsetof(Video, ended) == 48 && offsetof(Video, failed) == 52 && offsetof(Video, why) == 56);
static_assert(EB_ONLINE_TEXT >= 256);

enum VideoState : std::int32_t { kOpening = 0, kOpen = 1, kRefused = 2, kGivenUp = 3 };

// Longer than any creative in memory takes to show its first picture.
constexpr double kOpenWaitMs = 10000;

} // namespace

extern "C" {
void eb_web_video_open(Video* v, const void* bytes, std::size_t size);
void eb_web_video_show(Video* v);
void eb_web_video_close(Video* v);
}

namespace {

EbVideo* videoOpen(const void* bytes, std::size_t size, EbVideoInfo* info, char* why) {
    if (emscripten_is_main_runtime_thread()) {
        std::snprintf(why, EB_ONLINE_TEXT, "a video cannot be opened on the page's main thread");
        return nullptr;
    }
    // malloc'ed: the page frees it when it is closed, or when it answers after
    // the wait was given up.
    auto* v = new (std::malloc(sizeof(Video))) Video;
    eb_web_video_open(v, bytes, size);
    const double until = emscripten_get_now() + kOpenWaitMs;
    auto* word = reinterpret_cast<std::int32_t*>(&v->state);
    while (v->state.load() == kOpening) {
        const double left = until - emscripten_get_now();
        std::int32_t expected = kOpening;
        if (left <= 0 && v->state.compare_exchange_strong(expected, kGivenUp)) {
            std::snprintf(why, EB_ONLINE_TEXT, "the browser took too long to open the video");
            return nullptr; // the page still holds the bytes' copy and the handle
        }
        emscripten_futex_wait(word, kOpening, std::max(left, 1.0));
    }
    if (v->state.load() != kOpen) {
        std::snprintf(why, EB_ONLINE_TEXT, "%s", v->why[0] ? v->why : "the browser cannot play the video");
        std::free(v); // the page has dropped its element
        return nullptr;
    }
    info->width = static_cast<int>(v->width);
    info->height = static_cast<int>(v->height);
    info->shownWidth = info->shownHeight = 1;
    info->duration = v->duration;
    return reinterpret_cast<EbVideo*>(v);
}

int videoNext(EbVideo* handle, double notBefore, std::uint8_t* rgba, double* at, char* why) {
    auto* v = reinterpret_cast<Video*>(handle);
    rgba[0] = rgba[1] = rgba[2] = 0;
    rgba[3] = 255;
    __atomic_store(&v->wanted, &notBefore, __ATOMIC_RELEASE);
    if (v->answered++ == 0) {
        *at = 0; // the first picture (a probe's check) is answered without playing
        return 1;
    }
    if (v->answered == 2) eb_web_video_show(v);
    // Back within about a frame whatever the element does: the player is
    // stopped by joining this worker on the page's main thread.
    const double until = emscripten_get_now() + 20;
    std::int32_t dummy = 0;
    double t = 0;
    for (;;) {
        if (v->failed.load()) {
            std::snprintf(why, EB_ONLINE_TEXT, "%s", v->why[0] ? v->why : "the video stopped");
            return -1;
        }
        if (v->ended.load()) return 0;
        __atomic_load(&v->time, &t, __ATOMIC_ACQUIRE);
        if (t >= notBefore || emscripten_get_now() >= until) break;
        emscripten_futex_wait(&dummy, 0, 4.0);
    }
    *at = t;
    return 1;
}

void videoClose(EbVideo* handle) {
    if (handle) eb_web_video_close(reinterpret_cast<Video*>(handle));
}

// The element plays the sound itself.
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
