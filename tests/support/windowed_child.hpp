#pragma once
// For a game started with a window in the sanitizer build: SDL unloads the GL
// driver before the leak check runs, so the driver's own leaks cannot be told
// apart (or suppressed by name) and would fail the child. The in-process
// window tests keep the leak check on our code.
#include <cstdlib>
#include <string>

namespace ebtest {

// An /usr/bin/env argument.
inline std::string windowedChildAsanOptions() {
    const char* given = std::getenv("ASAN_OPTIONS");
    return std::string("ASAN_OPTIONS=") + (given && *given ? std::string(given) + ":" : "") +
           "detect_leaks=0";
}

} // namespace ebtest
