#pragma once
// The bare program: the sample frame's work (about 300 lit meshes and 4,000 particles in view after culling,
// a HUD of quads) drawn with SDL2 and plain OpenGL 3.3 calls and nothing else,
// as the yardstick for the game's renderer. Shared by emberball-bare and
// BM_BareRenderFrame so both figures come from the same code.
#include <string>

namespace bare {

struct Options {
    int width = 1280, height = 720;
    bool vsync = false;
    bool finish = true; // wait for each frame, as the game does on a software rasteriser
};

struct Counts {
    int meshes = 0, triangles = 0, particles = 0, hudQuads = 0, draws = 0;
};

class Program {
public:
    Program();
    ~Program();
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // Opens the window and builds everything; on failure `error` says why.
    bool open(const Options& options, std::string& error);
    // Simulates, draws and presents frame `frame`; with `ppm` set, also
    // writes the frame there (binary PPM) before it is shown.
    void frame(int frame, const std::string& ppm = {});
    const Counts& counts() const { return counts_; }

private:
    struct Impl;
    Impl* impl_;
    Counts counts_;
};

} // namespace bare
