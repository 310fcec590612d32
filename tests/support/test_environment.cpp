// The test program and the games it starts run without devices: SDL's
// offscreen video and dummy sound unless the caller chose others. (A ctest
// ENVIRONMENT list reaches discovered tests with only its first entry.)
#include <cstdlib>

namespace {

[[maybe_unused]] const bool kDevicesChosen = [] {
    ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
    ::setenv("SDL_AUDIODRIVER", "dummy", 0);
    return true;
}();

} // namespace
