// emberball-bare [--frames N] [--vsync] [--screenshot FILE.ppm]
// Draws the sample frame's work with plain GL and prints when the first
// frame was presented, counted from process start, and the frame rate.
#include "bench/bare/bare.hpp"

#include <SDL.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

// Milliseconds since the kernel started this process (its clock-tick resolution).
double sinceProcessStart() {
    // The whole stat line is read at once; if the file can't be opened the text is empty, no ')'
    // is found and the result is -1.
    std::ifstream stat("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // Field 2 is the command name in parentheses and may itself hold spaces or ')', so counting
    // starts after the last ')'.
    std::size_t close = text.rfind(')');
    if (close == std::string::npos) return -1;
    // Field 22 (starttime); the text after ')' starts at field 3.
    const char* p = text.c_str() + close + 2;
    // Steps over 19 spaces to get from field 3 to field 22. If the text runs out first, p lands on
    // the terminating null and the loop ends.
    for (int field = 3; field < 22 && *p; ++field)
        p = std::strchr(p, ' ') ? std::strchr(p, ' ') + 1 : p + std::strlen(p);
    double startTicks = std::strtod(p, nullptr);
    timespec now{};
    // The start time is counted from boot with suspended time included, so the clock compared with
    // it has to count the same way.
    clock_gettime(CLOCK_BOOTTIME, &now);
    double nowMs = static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
    return nowMs - startTicks * 1e3 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Returns the exit code for bad arguments, so main can return the call directly; 1 is kept for a
// failed open.
int usage(const char* why) {
    std::fprintf(stderr,
                 "emberball-bare: %s\nusage: emberball-bare [--frames N] [--vsync] [--screenshot FILE.ppm]\n",
                 why);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    int frames = 1;
    bare::Options options;
    std::string shot;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--frames" && i + 1 < argc) {
            char* end = nullptr;
            long n = std::strtol(argv[++i], &end, 10);
            // *end rejects trailing characters such as "10x", and an argument without digits
            // parses as 0 and fails n < 1.
            if (*end || n < 1 || n > 1000000) return usage("--frames takes a whole number from 1");
            frames = static_cast<int>(n);
        } else if (a == "--vsync") {
            options.vsync = true;
        } else if (a == "--screenshot" && i + 1 < argc) {
            shot = argv[++i];
        } else {
            return usage(("unknown argument " + a).c_str());
        }
    }
    bare::Program program;
    std::string error;
    if (!program.open(options, error)) {
        std::fprintf(stderr, "emberball-bare: no GL 3.3 context: %s\n", error.c_str());
        return 1;
    }
    // Started after open, so the frame rate leaves out window and context setup, which the
    // first-frame figure includes.
    auto start = std::chrono::steady_clock::now();
    for (int f = 0; f < frames; ++f) {
        SDL_Event e;
        while (SDL_PollEvent(&e))
            if (e.type == SDL_QUIT) frames = f;
        program.frame(f, f + 1 == frames ? shot : std::string());
        if (f == 0) std::printf("first frame presented after %.1f ms\n", sinceProcessStart());
    }
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const bare::Counts& c = program.counts();
    std::printf("%d frames, %.1f fps: %d meshes (%d triangles), %d particles, %d HUD quads, %d draws\n",
                frames, frames / s, c.meshes, c.triangles, c.particles, c.hudQuads, c.draws);
    return 0;
}
