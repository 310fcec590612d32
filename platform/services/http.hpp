#pragma once
// A small blocking HTTP(S) client for the services' workers (ad fetches,
// trackers, analytics uploads). Each call is independent and may run on any
// thread; nothing here ever touches the main thread's state. Calls never
// throw: every failure comes back as error text.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace eb::services::http {

struct Options {
    std::chrono::milliseconds connectTimeout{2000};
    std::chrono::milliseconds timeout{5000}; // the whole request, redirects included
    std::size_t maxBody = 1 << 20;           // a longer answer aborts the transfer
    // Followed only to http and https. A POST follows only a 307 or 308 (which
    // keep the body); any other redirect is its answer, so never counts as accepted.
    int maxRedirects = 5;
    std::vector<std::string> headers; // extra request headers, "Name: value"
    // When set and true, the transfer stops at its next progress check
    // (a worker that is asked to quit does not wait for a timeout).
    const std::atomic<bool>* cancel = nullptr;
};

struct Response {
    long status = 0;         // the final HTTP status; 0 when none arrived
    std::string body;        // at most Options::maxBody bytes
    std::string contentType; // as the server sent it, may be empty
    std::string url;         // where the last redirect led
    std::string headers;     // the final answer's header lines, "Name: value\r\n" each
    std::string error;       // empty when a complete answer arrived (whatever its status)

    bool ok() const { return error.empty() && status >= 200 && status < 300; }
    // One line for the log: the error, or the status of an answer.
    std::string describe() const;
    // The value of a header of the answer (name in any case); empty when absent.
    std::string header(std::string_view name) const;
};

Response get(const std::string& url, const Options& options = {});
Response post(const std::string& url, const std::string& body, const std::string& contentType,
              const Options& options = {});

} // namespace eb::services::http
