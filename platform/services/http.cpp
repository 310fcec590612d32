#include "platform/services/http.hpp"

// The calls go through pointers, which the type-checking macros would rewrite.
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>

#include <dlfcn.h>
#include <memory>
#include <mutex>

namespace eb::services::http {

namespace {

// libcurl, opened with the first request rather than when the game starts:
// it and its libraries are a good part of the program's start-up, and no
// request is made before the first frame.
#define EB_CURL_FUNCTIONS(X)                                                                                 \
    X(curl_global_init)                                                                                      \
    X(curl_easy_init)                                                                                        \
    X(curl_easy_cleanup)                                                                                     \
    X(curl_easy_setopt)                                                                                      \
    X(curl_easy_perform)                                                                                     \
    X(curl_easy_getinfo)                                                                                     \
    X(curl_easy_strerror)                                                                                    \
    X(curl_slist_append)                                                                                     \
    X(curl_slist_free_all)

struct Curl {
#define EB_CURL_POINTER(name) decltype(&::name) name = nullptr;
    EB_CURL_FUNCTIONS(EB_CURL_POINTER)
#undef EB_CURL_POINTER
};

// libcurl's global set-up is not thread-safe; it runs once, before any handle.
const Curl* library() {
    static std::once_flag once;
    static Curl curl;
    static bool ok = false;
    std::call_once(once, [] {
        void* lib = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL); // kept open: handles live to the end
        if (!lib) return;
        ok = true;
#define EB_CURL_LOOKUP(name)                                                                                 \
    curl.name = reinterpret_cast<decltype(&::name)>(dlsym(lib, #name));                                      \
    ok = ok && curl.name;
        EB_CURL_FUNCTIONS(EB_CURL_LOOKUP)
#undef EB_CURL_LOOKUP
        ok = ok && curl.curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    });
    return ok ? &curl : nullptr;
}

// Only reached after library() succeeded.
const Curl& lib() {
    return *library();
}

struct Transfer {
    Response* response;
    std::size_t maxBody;
    bool tooLarge = false;
    const std::atomic<bool>* cancel;
};

std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    std::size_t n = size * count;
    if (t->response->body.size() + n > t->maxBody) {
        t->tooLarge = true;
        return CURL_WRITEFUNC_ERROR; // aborts the transfer
    }
    t->response->body.append(data, n);
    return n;
}

int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* t = static_cast<Transfer*>(user);
    return t->cancel && t->cancel->load(std::memory_order_relaxed) ? 1 : 0;
}

struct CurlDeleter {
    void operator()(CURL* c) const { lib().curl_easy_cleanup(c); }
};
struct ListDeleter {
    void operator()(curl_slist* l) const { lib().curl_slist_free_all(l); }
};

Response perform(const std::string& url, const std::string* postBody, const std::string& contentType,
                 const Options& options) {
    Response response;
    if (!library()) {
        response.error = "the HTTP library did not start";
        return response;
    }
    std::unique_ptr<CURL, CurlDeleter> curl(lib().curl_easy_init());
    if (!curl) {
        response.error = "the HTTP library could not make a request";
        return response;
    }
    CURL* c = curl.get();
    char errorText[CURL_ERROR_SIZE] = {};
    Transfer transfer{&response, options.maxBody, false, options.cancel};

    lib().curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    // Only web addresses, also after a redirect: never file://, ftp:// and the like.
    lib().curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    lib().curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    lib().curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, options.maxRedirects > 0 ? 1L : 0L);
    lib().curl_easy_setopt(c, CURLOPT_MAXREDIRS, static_cast<long>(options.maxRedirects));
    lib().curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.connectTimeout.count()));
    lib().curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(options.timeout.count()));
    // Signals would reach whichever thread libcurl runs on; timeouts work without them.
    lib().curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    lib().curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errorText);
    lib().curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, onBody);
    lib().curl_easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
    lib().curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options.maxBody));
    lib().curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, ""); // whatever this libcurl can decode
    lib().curl_easy_setopt(c, CURLOPT_USERAGENT, "Emberball/0.1");
    if (options.cancel) {
        lib().curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, onProgress);
        lib().curl_easy_setopt(c, CURLOPT_XFERINFODATA, &transfer);
        lib().curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    }

    std::unique_ptr<curl_slist, ListDeleter> headers;
    auto addHeader = [&](const std::string& h) {
        curl_slist* grown = lib().curl_slist_append(headers.get(), h.c_str());
        if (grown) {
            (void)headers.release();
            headers.reset(grown);
        }
    };
    for (const auto& h : options.headers)
        addHeader(h);
    if (postBody) {
        lib().curl_easy_setopt(c, CURLOPT_POST, 1L);
        lib().curl_easy_setopt(c, CURLOPT_POSTFIELDS, postBody->data());
        lib().curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(postBody->size()));
        if (!contentType.empty()) addHeader("Content-Type: " + contentType);
        addHeader("Expect:"); // no 100-continue round trip for small bodies
    }
    if (headers) lib().curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());

    CURLcode code = lib().curl_easy_perform(c);
    lib().curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &response.status);
    char* type = nullptr;
    if (lib().curl_easy_getinfo(c, CURLINFO_CONTENT_TYPE, &type) == CURLE_OK && type)
        response.contentType = type;
    char* effective = nullptr;
    if (lib().curl_easy_getinfo(c, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective)
        response.url = effective;

    if (code != CURLE_OK) {
        if (transfer.tooLarge || code == CURLE_FILESIZE_EXCEEDED)
            response.error = "answer larger than " + std::to_string(options.maxBody) + " bytes";
        else if (code == CURLE_ABORTED_BY_CALLBACK)
            response.error = "cancelled";
        else
            response.error = errorText[0] ? errorText : lib().curl_easy_strerror(code);
        response.body.clear();
    }
    return response;
}

} // namespace

std::string Response::describe() const {
    if (!error.empty()) return error;
    return "HTTP " + std::to_string(status);
}

Response get(const std::string& url, const Options& options) {
    return perform(url, nullptr, {}, options);
}

Response post(const std::string& url, const std::string& body, const std::string& contentType,
              const Options& options) {
    return perform(url, &body, contentType, options);
}

} // namespace eb::services::http
