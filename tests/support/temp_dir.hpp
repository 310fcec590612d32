#pragma once
// A fresh, empty folder for one test (or benchmark), removed with everything
// in it when it goes out of scope. Header-only, so benchmarks can use it too.
#include <atomic>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <unistd.h>

namespace ebtest {

class TempDir {
public:
    // `label` shows up in the folder's name, which helps when one is left
    // behind by a crash. The process id and a counter keep parallel test
    // processes and several folders of one test apart.
    explicit TempDir(std::string_view label = "test") {
        static std::atomic<int> counter{0};
        path_ =
            std::filesystem::temp_directory_path() /
            ("eb_" + std::string(label) + "_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec; // a test that made a folder read-only must not throw here
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::filesystem::path& relative) const { return path_ / relative; }

private:
    std::filesystem::path path_;
};

} // namespace ebtest
