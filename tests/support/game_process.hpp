/*
 * Starts a program with its standard output and error joined in one pipe, which a reader thread
 * drains into a string under a mutex. Tests poll that string for expected text, send signals and
 * collect the exit status. The status is stored when the child is reaped, so later calls answer
 * from it instead of waiting again.
 */
#pragma once
// The game executable run as a child process, its log read as it comes.

#include <chrono>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ebtest {

class GameProcess {
public:
    explicit GameProcess(std::vector<std::string> args) {
        // Everything the child needs is made before the fork: other threads may hold malloc's lock.
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        int out[2];
        // The close-on-exec flag is not copied by dup2, so the new program keeps the pipe only as
        // its output and error. If no pipe can be made, pid_ stays -1 and started() is false.
        if (::pipe2(out, O_CLOEXEC) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(out[1], STDERR_FILENO);
            ::dup2(out[1], STDOUT_FILENO);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(out[1]);
        fd_ = out[0];
        // The parent has closed its write end, so read returns 0 and the thread ends once no
        // process holds the other end.
        reader_ = std::thread([this] {
            char buf[4096];
            for (ssize_t n; (n = ::read(fd_, buf, sizeof buf)) > 0;) {
                std::lock_guard lock(mutex_);
                output_.append(buf, static_cast<std::size_t>(n));
            }
        });
    }
    ~GameProcess() {
        if (pid_ > 0 && status_ < 0) {
            ::kill(pid_, SIGKILL);
            wait();
        }
        // The descriptor is closed after the join because the thread is still reading from it
        // until then.
        if (reader_.joinable()) reader_.join();
        if (fd_ >= 0) ::close(fd_);
    }
    GameProcess(const GameProcess&) = delete;
    GameProcess& operator=(const GameProcess&) = delete;

    bool started() const { return pid_ > 0; }
    std::string output() {
        std::lock_guard lock(mutex_);
        return output_;
    }
    // Waits until the output holds `text`; false if the game ended first or time ran out.
    bool waitForOutput(const std::string& text, std::chrono::seconds limit = std::chrono::seconds(60)) {
        auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            if (output().find(text) != std::string::npos) return true;
            if (exited()) return output().find(text) != std::string::npos;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }
    void signal(int sig) { ::kill(pid_, sig); }
    // The raw wait status.
    int wait() {
        if (status_ < 0 && pid_ > 0) {
            int s = 0;
            if (::waitpid(pid_, &s, 0) == pid_) status_ = s;
        }
        // Joining here means that output_ no longer changes once wait() has returned.
        if (reader_.joinable()) reader_.join();
        return status_;
    }

private:
    bool exited() {
        if (status_ >= 0) return true;
        int s = 0;
        // With WNOHANG a running child gives 0, not its pid, so status_ stays negative.
        if (::waitpid(pid_, &s, WNOHANG) == pid_) status_ = s;
        return status_ >= 0;
    }

    pid_t pid_ = -1;
    int fd_ = -1;
    // Negative until the child is reaped. Raw values are not exit codes: an exit with 1 reads as
    // 256, a death by SIGKILL as 9.
    int status_ = -1;
    std::thread reader_;
    std::mutex mutex_;
    std::string output_;
};

} // namespace ebtest
