// The HTTP(S) client behind the module's table, on libcurl.
#include "platform/services/online/module.hpp"

#include <curl/curl.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace eb::online {

namespace {

// libcurl's global set-up is not thread-safe; it runs once, before any handle.
bool globalInit() {
    // The outcome is kept: if the set-up fails once, each later request fails as well without
    // another try.
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, [] { ok = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
    return ok;
}

struct Transfer {
    const EbHttpRequest* request;
    EbHttpAnswer* answer;
    CURL* curl = nullptr;
    std::size_t received = 0;
    bool tooLarge = false;
    std::string headers; // of the answer under way
};

// A POST is only ever answered by the address it went to, or by one that a
// 307 or 308 names (which keep the method and the body). libcurl would turn
// it into a GET after a 301, 302 or 303, and a portal's 200 to that GET would
// look like an accepted upload.
bool keepsBody(long status) {
    return status == 307 || status == 308;
}

long statusOf(CURL* c) {
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    return status;
}

std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    std::size_t n = size * count;
    std::string_view line(data, n);
    if (line.rfind("HTTP/", 0) == 0) t->headers.clear(); // a new answer (after a redirect or a 100)
    if (t->headers.size() + n <= 64 * 1024) t->headers.append(line);
    return n;
}

std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    std::size_t n = size * count;
    // The body of a redirect that this request follows by hand is not the answer.
    if (t->request->body && t->request->maxRedirects > 0 && keepsBody(statusOf(t->curl))) return n;
    if (t->received + n > t->request->maxBody) {
        t->tooLarge = true;
        return CURL_WRITEFUNC_ERROR; // aborts the transfer
    }
    t->received += n;
    t->answer->body(t->answer->user, data, n);
    return n;
}

// A non-zero result makes libcurl end with CURLE_ABORTED_BY_CALLBACK, reported below as
// "cancelled". It is installed only when the request has a `cancelled` function, so there is no
// null test here.
int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(user);
    return t->request->cancelled(t->request->cancelUser) ? 1 : 0;
}

struct CurlDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct ListDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

// Text that is too long is cut to 511 characters and the terminator.
void fail(EbHttpAnswer* answer, const char* text) {
    std::snprintf(answer->error, EB_ONLINE_TEXT, "%s", text);
}

// libcurl gives null when the server sent no such value; the sink is then not called.
void tellText(EbHttpAnswer* answer, EbOnlineSink sink, const char* text) {
    if (text) sink(answer->user, text, std::char_traits<char>::length(text));
}

} // namespace

void httpPerform(const EbHttpRequest* request, EbHttpAnswer* answer) {
    answer->status = 0;
    answer->error[0] = '\0';
    if (!globalInit()) return fail(answer, "the HTTP library did not start");
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl) return fail(answer, "the HTTP library could not make a request");
    CURL* c = curl.get();
    char errorText[CURL_ERROR_SIZE] = {};
    Transfer transfer{request, answer, c};

    curl_easy_setopt(c, CURLOPT_URL, request->url);
    // Only web addresses, also after a redirect: never file://, ftp:// and the like.
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    // A POST's redirects are followed below, by hand.
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, request->maxRedirects > 0 && !request->body ? 1L : 0L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, static_cast<long>(request->maxRedirects));
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, request->connectTimeoutMs);
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, request->timeoutMs);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &transfer);
    // Signals would reach whichever thread libcurl runs on; timeouts work without them.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request->maxBody));
    curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, ""); // whatever this libcurl can decode
    curl_easy_setopt(c, CURLOPT_USERAGENT, "Emberball/0.1");
    if (request->cancelled) {
        curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, onProgress);
        curl_easy_setopt(c, CURLOPT_XFERINFODATA, &transfer);
        curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    }

    std::unique_ptr<curl_slist, ListDeleter> headers;
    auto addHeader = [&](const std::string& h) {
        curl_slist* grown = curl_slist_append(headers.get(), h.c_str());
        if (grown) {
            (void)headers.release();
            headers.reset(grown);
        }
    };
    for (std::size_t i = 0; i < request->headerCount; ++i)
        addHeader(request->headers[i]);
    if (request->body) {
        curl_easy_setopt(c, CURLOPT_POST, 1L);
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, request->body);
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request->bodySize));
        if (request->contentType && *request->contentType)
            addHeader(std::string("Content-Type: ") + request->contentType);
        addHeader("Expect:"); // no 100-continue round trip for small bodies
    }
    if (headers) curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());

    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(request->timeoutMs);
    CURLcode code = curl_easy_perform(c);
    for (int hops = 0; code == CURLE_OK && request->body && keepsBody(statusOf(c)); ++hops) {
        char* next = nullptr;
        if (curl_easy_getinfo(c, CURLINFO_REDIRECT_URL, &next) != CURLE_OK || !next) break;
        if (hops >= request->maxRedirects) {
            code = CURLE_TOO_MANY_REDIRECTS;
            break;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            code = CURLE_OPERATION_TIMEDOUT;
            break;
        }
        std::string target = next; // owned by the handle until the next transfer
        curl_easy_setopt(c, CURLOPT_URL, target.c_str());
        curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(left));
        code = curl_easy_perform(c);
    }
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &answer->status);
    if (answer->headers) tellText(answer, answer->headers, transfer.headers.c_str());
    char* type = nullptr;
    if (curl_easy_getinfo(c, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK)
        tellText(answer, answer->contentType, type);
    char* effective = nullptr;
    if (curl_easy_getinfo(c, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK)
        tellText(answer, answer->url, effective);

    if (code != CURLE_OK) {
        if (transfer.tooLarge || code == CURLE_FILESIZE_EXCEEDED)
            fail(answer, ("answer larger than " + std::to_string(request->maxBody) + " bytes").c_str());
        else if (code == CURLE_ABORTED_BY_CALLBACK)
            fail(answer, "cancelled");
        else
            fail(answer, errorText[0] ? errorText : curl_easy_strerror(code));
    }
}

} // namespace eb::online
