#pragma once
// An HTTP server inside the test binary, on 127.0.0.1 and a port the system
// picks. Register handlers on server() first, then start(); stop() (or the
// destructor) ends it. LocalServerTest does both around each test.

#include <httplib.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

namespace ebtest {

class LocalServer {
public:
    LocalServer() = default;
    LocalServer(const LocalServer&) = delete;
    LocalServer& operator=(const LocalServer&) = delete;
    ~LocalServer() { stop(); }

    httplib::Server& server() { return server_; }

    void start() {
        if (thread_.joinable()) return;
        port_ = server_.bind_to_any_port("127.0.0.1");
        if (port_ <= 0) throw std::runtime_error("the local test server could not bind 127.0.0.1");
        ended_ = false;
        thread_ = std::thread([this] {
            server_.listen_after_bind();
            ended_ = true;
        });
        // The socket already listens; wait until the accept loop runs so that stop() reaches it.
        while (!server_.is_running() && !ended_)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    void stop() {
        if (!thread_.joinable()) return;
        server_.stop();
        thread_.join();
    }

    int port() const { return port_; }
    // "http://127.0.0.1:<port><path>"
    std::string url(const std::string& path = "/") const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::atomic<bool> ended_{false};
};

// Handlers go in the test body (or a derived SetUp) before start().
class LocalServerTest : public ::testing::Test {
protected:
    void TearDown() override { local.stop(); }
    LocalServer local;
};

} // namespace ebtest
