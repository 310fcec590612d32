/*
 * Default clock for frame times: steady, so it cannot run backwards.
 */
#include "platform/core/frontend.hpp"

#include <chrono>

namespace eb {
double Frontend::now() const {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}
} // namespace eb
