// The data folder of the page (preferences, the save file, the analytics
// queue) lives on IndexedDB: js/storage.js mounts and loads it before the
// game starts, and each write the game makes durable is flushed to it.
#include "platform/core/files.hpp"

extern "C" {
// js/storage.js; runs on the main thread, whichever thread asks.
void eb_web_storage_sync();
}

namespace {

// Set before main(): the first write may come from any start-up code.
const bool hooked = [] {
    eb::setDurableWriteHook(eb_web_storage_sync);
    return true;
}();

} // namespace
