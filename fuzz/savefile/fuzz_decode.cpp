// libFuzzer target for the save file reader. Besides crashes it checks that
// an error points inside the input, that anything read survives a round trip
// through the writer, and that reading never holds more than a small multiple
// of the input's size in memory.
#include "game/shop/savefile/savefile.hpp"

#include <cstdio>
#include <cstdlib>
#include <sanitizer/allocator_interface.h>

namespace {

thread_local bool t_counting = false;
thread_local long long t_live = 0;
thread_local long long t_peak = 0;

void onMalloc(const volatile void*, std::size_t size) {
    if (!t_counting) return;
    t_live += static_cast<long long>(size);
    if (t_live > t_peak) t_peak = t_live;
}

void onFree(const volatile void* p) {
    if (t_counting && p)
        t_live -= static_cast<long long>(__sanitizer_get_allocated_size(const_cast<void*>(p)));
}

[[noreturn]] void finding(const char* what) {
    std::fprintf(stderr, "savefile fuzz finding: %s\n", what);
    std::abort();
}

constexpr long long kMemoryFactor = 64;
constexpr long long kMemorySlack = 64 * 1024;

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    namespace sf = eb::savefile;
    t_live = t_peak = 0;
    t_counting = true;
    sf::DecodeResult r = sf::decodeSave({data, size});
    t_counting = false;
    if (t_peak > kMemoryFactor * static_cast<long long>(size) + kMemorySlack) {
        std::fprintf(stderr, "peak %lld bytes for %zu input bytes\n", t_peak, size);
        finding("reader used too much memory");
    }
    if (!r.ok()) {
        if (r.error().offset > size) finding("error offset past the end of the input");
        if (r.error().message.empty()) finding("error without a message");
        return 0;
    }
    const auto bytes = sf::encodeSave(r.value(), sf::kDefaultLibraryName);
    sf::DecodeResult again = sf::decodeSave(bytes);
    if (!again.ok() || !(again.value() == r.value())) finding("data read does not survive a round trip");
    return 0;
}
