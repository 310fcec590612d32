// The bare program in the browser: the sample frame's work drawn with plain
// WebGL 2 calls, one frame per animation frame, as the yardstick for the
// game's page. The page reads the frame count from `Module.bareFrames`.
#include "bench/bare/bare.hpp"

#include <cstdio>
#include <emscripten.h>
#include <emscripten/html5.h>
#include <string>

namespace {

bare::Program* program = nullptr;
int frame = 0;

void drawFrame() {
    program->frame(frame++);
    EM_ASM({ Module.bareFrames = $0; }, frame);
    if (frame == 1) {
        const bare::Counts& c = program->counts();
        std::printf("bare: %d meshes (%d triangles), %d particles, %d HUD quads, %d draws\n", c.meshes,
                    c.triangles, c.particles, c.hudQuads, c.draws);
    }
}

} // namespace

int main() {
    static bare::Program p;
    bare::Options options;
    options.finish = false; // the browser pipelines its frames, as it does the game's
    std::string error;
    if (!p.open(options, error)) {
        std::printf("bare: %s\n", error.c_str());
        return 1;
    }
    program = &p;
    emscripten_set_main_loop(drawFrame, 0, false);
    return 0;
}
