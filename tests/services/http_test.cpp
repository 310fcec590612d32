/*
 * Runs the HTTP client's get and post against a server inside the test process, so each answer,
 * redirect, delay and size is set by the test. The fixture registers its routes before it starts
 * the server, and the cases build their addresses with local.url and compare the status, body,
 * type and error that come back. Two outcomes are kept apart: an error status leaves the error
 * text empty, while a transfer that is refused, timed out, cancelled or too large fills it. One
 * case stops the server to get an address where nothing answers, and does so as its last step.
 */
#include "platform/services/http.hpp"
#include "tests/services/local_server.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace http = eb::services::http;
using namespace std::chrono_literals;

namespace {

class Http : public ebtest::LocalServerTest {
protected:
    void SetUp() override {
        auto& s = local.server();
        s.Get("/hello", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("hello", "text/plain");
        });
        s.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("no such thing", "text/plain");
        });
        s.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.body, req.get_header_value("Content-Type").c_str());
        });
        // 2 << 20 is 2 MiB: over the default cap, but under the 4 MiB that one case allows.
        s.Get("/big", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(2 << 20, 'x'), "application/octet-stream");
        });
        // No Content-Length up front: the cap has to stop the stream itself.
        s.Get("/stream", [](const httplib::Request&, httplib::Response& res) {
            // 32 chunks of 64 KiB make 2 MiB, the size of /big. A write fails once the client has
            // hung up, and returning false then ends the answer early.
            res.set_chunked_content_provider("text/plain", [](size_t, httplib::DataSink& sink) {
                std::string chunk(64 << 10, 'y');
                for (int i = 0; i < 32; ++i)
                    if (!sink.write(chunk.data(), chunk.size())) return false;
                sink.done();
                return true;
            });
        });
        s.Get("/slow", [](const httplib::Request&, httplib::Response& res) {
            // Well beyond the 300 ms that the impatient request below allows.
            std::this_thread::sleep_for(1500ms);
            res.set_content("late", "text/plain");
        });
        s.Get("/to-hello",
              [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/hello"); });
        s.Get("/loop", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/loop"); });
        // The number in the path becomes the redirect's status, so /moved/307 answers 307 and
        // points to /echo.
        s.Post(R"(/moved/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            res.set_redirect("/echo", std::stoi(req.matches[1]));
            res.set_header("Retry-After", "120");
        });
        // Reached when a redirected POST has turned into a GET; the text "a GET" would then show
        // up in place of the posted body.
        s.Get("/echo", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("a GET", "text/plain");
        });
        s.Get("/to-file", [](const httplib::Request&, httplib::Response& res) {
            res.set_redirect("file:///etc/passwd");
        });
        s.Get("/to-ftp",
              [](const httplib::Request&, httplib::Response& res) { res.set_redirect("ftp://127.0.0.1/x"); });
        local.start();
    }
};

TEST_F(Http, GetReturnsStatusBodyAndType) {
    auto r = http::get(local.url("/hello"));
    EXPECT_TRUE(r.ok()) << r.describe();
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "hello");
    EXPECT_EQ(r.contentType, "text/plain");

    // An error status is an answer, not a failure of the transfer.
    auto missing = http::get(local.url("/missing"));
    EXPECT_TRUE(missing.error.empty()) << missing.error;
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(missing.body, "no such thing");
    EXPECT_FALSE(missing.ok());
}

TEST_F(Http, PostSendsBodyAndContentType) {
    std::string body = "{\"a\":1}\n{\"b\":2}\n";
    auto r = http::post(local.url("/echo"), body, "application/x-ndjson");
    ASSERT_TRUE(r.ok()) << r.describe();
    EXPECT_EQ(r.body, body);
    EXPECT_EQ(r.contentType, "application/x-ndjson");
}

TEST_F(Http, AnswersOverTheCapAreRefused) {
    for (const char* path : {"/big", "/stream"}) {
        auto r = http::get(local.url(path));
        EXPECT_FALSE(r.ok()) << path;
        // The error names the reason and no partial body is handed over, whether the length was
        // known up front or not.
        EXPECT_NE(r.error.find("larger than"), std::string::npos) << path << ": " << r.error;
        EXPECT_TRUE(r.body.empty()) << path;
    }
    http::Options roomy;
    roomy.maxBody = 4 << 20;
    // The same 2 MiB arrive whole under a 4 MiB cap, so it was the size alone that got them
    // refused.
    EXPECT_EQ(http::get(local.url("/big"), roomy).body.size(), std::size_t{2 << 20});
}

TEST_F(Http, RedirectsOnlyToWebAddressesAndNotForever) {
    auto followed = http::get(local.url("/to-hello"));
    EXPECT_TRUE(followed.ok()) << followed.describe();
    EXPECT_EQ(followed.body, "hello");
    // The result carries the address that answered in the end, not the one asked for.
    EXPECT_EQ(followed.url, local.url("/hello"));

    for (const char* path : {"/loop", "/to-file", "/to-ftp"}) {
        auto r = http::get(local.url(path));
        EXPECT_FALSE(r.ok()) << path;
        EXPECT_FALSE(r.error.empty()) << path;
    }
    // Nor can the first address leave the web.
    EXPECT_FALSE(http::get("file:///etc/passwd").error.empty());
}

// A POST keeps its body or is not followed: after a 301, 302 or 303 it would
// come back as a GET, and whatever answers that did not take the body.
TEST_F(Http, APostFollowsOnlyRedirectsThatKeepItsBody) {
    // For 302 the redirect itself is the answer: status 302, not ok, no error, an empty body. For
    // 307 the body is sent again to /echo, which gives 200 and "the body".
    for (int code : {301, 302, 303, 307, 308}) {
        SCOPED_TRACE(code);
        auto r = http::post(local.url("/moved/" + std::to_string(code)), "the body", "text/plain");
        EXPECT_EQ(r.error, "");
        bool follows = code == 307 || code == 308;
        EXPECT_EQ(r.status, follows ? 200 : code);
        EXPECT_EQ(r.ok(), follows);
        EXPECT_EQ(r.body, follows ? "the body" : "");
        // The headers are the last answer's, found by any case of their name.
        EXPECT_EQ(r.header("retry-after"), follows ? "" : "120");
    }
    http::Options none;
    none.maxRedirects = 0;
    EXPECT_EQ(http::post(local.url("/moved/307"), "x", "text/plain", none).status, 307);
}

TEST_F(Http, UnreachableSlowAndCancelledRequestsFail) {
    http::Options quick;
    quick.timeout = 300ms;
    auto slow = http::get(local.url("/slow"), quick);
    EXPECT_FALSE(slow.ok());
    EXPECT_FALSE(slow.error.empty());

    // Set before the request starts, so the outcome does not hang on timing.
    std::atomic<bool> cancel{true};
    http::Options cancelled;
    cancelled.cancel = &cancel;
    EXPECT_EQ(http::get(local.url("/slow"), cancelled).error, "cancelled");

    // The address is built while the server still runs. After the stop, status 0 with an error
    // text means that no answer came at all.
    std::string closed = local.url("/hello");
    local.stop();
    auto refused = http::get(closed);
    EXPECT_EQ(refused.status, 0);
    EXPECT_FALSE(refused.error.empty());
}

TEST_F(Http, WorksFromManyThreadsAtOnce) {
    // The workers only count, and the check waits until they have joined: 8 threads with 5
    // requests each make 40.
    std::atomic<int> good{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < 8; ++t)
        workers.emplace_back([&] {
            for (int i = 0; i < 5; ++i)
                if (http::get(local.url("/hello")).body == "hello") ++good;
        });
    for (auto& w : workers)
        w.join();
    EXPECT_EQ(good.load(), 40);
}

} // namespace
