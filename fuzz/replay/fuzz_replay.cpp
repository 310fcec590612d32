// libFuzzer target: the replay reader. Whatever it accepts must write back to
// a file it reads again the same way.
#include "app/replay.hpp"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Replay r;
    std::string error;
    if (!Replay::parse(std::string(reinterpret_cast<const char*>(data), size), r, error)) {
        if (error.empty()) std::abort(); // a refusal always says why
        return 0;
    }
    Replay back;
    if (!Replay::parse(r.serialize(), back, error)) std::abort();
    if (back.seed != r.seed || back.dt != r.dt || back.scene != r.scene || back.frames != r.frames ||
        back.presses != r.presses)
        std::abort();
    return 0;
}
