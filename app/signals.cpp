/*
 * Passes a quit signal to the main program through one flag, set by the handler and read by
 * quitRequested.
 */
#include "app/signals.hpp"

#include <csignal>
#include <unistd.h>

namespace {
volatile std::sig_atomic_t g_quit = 0;

extern "C" void onQuitSignal(int sig) {
    // _exit is allowed inside a handler; SIGINT (2) gives status 130.
    if (g_quit) _exit(128 + sig);
    g_quit = 1;
}
} // namespace

void installQuitSignals() {
    struct sigaction action {};
    action.sa_handler = onQuitSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

bool quitRequested() {
    return g_quit != 0;
}
