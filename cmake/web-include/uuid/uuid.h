// The browser's UUIDs: emscripten's are random (version 4) ones, from the
// browser's cryptographic generator, under the older name only.
#pragma once
#include_next <uuid/uuid.h>

inline void uuid_generate_random(uuid_t out) {
    uuid_generate(out);
}
