/*
 * Turns get() and post() into one blocking call through the online module's function table. Both
 * go to perform(), which fills a plain C request, lets the module write the answer piece by piece
 * into a Response through callbacks, then copies status and error. No state is shared between
 * calls. Response::header() later searches the header text collected this way.
 */
#include "platform/services/http.hpp"

#include "platform/services/online_module.hpp"

#include <algorithm>
#include <cctype>

namespace eb::services::http {

namespace {

// One instance per string field; pieces are appended because a body can arrive in several calls.
template <std::string Response::*field> void append(void* user, const void* data, std::size_t size) {
    (static_cast<Response*>(user)->*field).append(static_cast<const char*>(data), size);
}

int cancelled(void* user) {
    return static_cast<const std::atomic<bool>*>(user)->load(std::memory_order_relaxed) ? 1 : 0;
}

Response perform(const std::string& url, const std::string* postBody, const std::string& contentType,
                 const Options& options) {
    Response response;
    const EbOnlineApi* api = online::api(response.error);
    if (!api) return response;
    // Holds only pointers into options.headers, which stay valid because the call below blocks
    // until the transfer ends.
    std::vector<const char*> headers;
    for (const auto& h : options.headers)
        headers.push_back(h.c_str());
    EbHttpRequest request{};
    request.url = url.c_str();
    // A null body means GET to the module. An empty POST body still has a non-null data(), so it
    // stays a POST.
    if (postBody) {
        request.body = postBody->data();
        request.bodySize = postBody->size();
        request.contentType = contentType.c_str();
    }
    request.headers = headers.data();
    request.headerCount = headers.size();
    request.connectTimeoutMs = static_cast<long>(options.connectTimeout.count());
    request.timeoutMs = static_cast<long>(options.timeout.count());
    request.maxBody = options.maxBody;
    request.maxRedirects = options.maxRedirects;
    if (options.cancel) {
        request.cancelled = cancelled;
        request.cancelUser = const_cast<std::atomic<bool>*>(options.cancel);
    }
    EbHttpAnswer answer{};
    answer.user = &response;
    answer.body = append<&Response::body>;
    answer.contentType = append<&Response::contentType>;
    answer.url = append<&Response::url>;
    answer.headers = append<&Response::headers>;
    api->httpPerform(&request, &answer);
    response.status = answer.status;
    response.error = answer.error;
    // Pieces may have been appended before the transfer failed; a truncated body must not pass for
    // an answer.
    if (!response.error.empty()) response.body.clear();
    return response;
}

} // namespace

std::string Response::describe() const {
    if (!error.empty()) return error;
    return "HTTP " + std::to_string(status);
}

std::string Response::header(std::string_view name) const {
    auto lower = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
    std::size_t at = 0;
    while (at < headers.size()) {
        std::size_t end = headers.find('\n', at);
        if (end == std::string::npos) end = headers.size();
        std::string_view line(headers.data() + at, end - at);
        at = end + 1;
        std::size_t colon = line.find(':');
        // Also skips lines without a colon (npos), and makes both lengths equal for the comparison
        // below. "retry-after" has 11 characters, so "Retry-After: 120" with its colon at 11 goes
        // on and yields "120". The first match wins.
        if (colon != name.size()) continue;
        if (!std::equal(name.begin(), name.end(), line.begin(),
                        [&](char a, char b) { return lower(a) == lower(b); }))
            continue;
        std::string_view value = line.substr(colon + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
            value.remove_prefix(1);
        while (!value.empty() && (value.back() == '\r' || value.back() == ' ' || value.back() == '\t'))
            value.remove_suffix(1);
        return std::string(value);
    }
    return {};
}

Response get(const std::string& url, const Options& options) {
    return perform(url, nullptr, {}, options);
}

Response post(const std::string& url, const std::string& body, const std::string& contentType,
              const Options& options) {
    return perform(url, &body, contentType, options);
}

} // namespace eb::services::http
