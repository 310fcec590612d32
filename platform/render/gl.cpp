/*
 * Defines the GL function pointers and fills them through a lookup, giving up at the first
 * required one that is absent. The software check calls through these pointers, so it answers
 * false until a load has succeeded.
 */
#include "platform/render/gl.hpp"

#include <cstring>
#include <initializer_list>

namespace eb::gl {

// Expanding the header's own lists keeps definitions and declarations in step.
#define EB_GL_DEFINE(type, name) type name = nullptr;
EB_GL_FUNCTIONS(EB_GL_DEFINE)
EB_GL_OPTIONAL_FUNCTIONS(EB_GL_DEFINE)
#undef EB_GL_DEFINE

namespace {
bool g_loaded = false;
}

bool load(ProcLoader getProc, const char** missing) {
    // Cleared first, so a reload that fails does not leave loaded() true from an earlier success.
    g_loaded = false;
#define EB_GL_LOAD(type, name)                                                                               \
    name = reinterpret_cast<type>(getProc("gl" #name));                                                      \
    if (!name) {                                                                                             \
        if (missing) *missing = "gl" #name;                                                                  \
        return false;                                                                                        \
    }
    EB_GL_FUNCTIONS(EB_GL_LOAD)
#undef EB_GL_LOAD
#define EB_GL_LOAD_OPTIONAL(type, name) name = reinterpret_cast<type>(getProc("gl" #name));
    EB_GL_OPTIONAL_FUNCTIONS(EB_GL_LOAD_OPTIONAL)
#undef EB_GL_LOAD_OPTIONAL
    g_loaded = true;
    return true;
}

bool loaded() {
    return g_loaded;
}

bool softwareRenderer() {
    if (!g_loaded) return false;
    const char* r = reinterpret_cast<const char*>(GetString(GL_RENDERER));
    // GetString returns null on an error, which strstr must not be given.
    if (!r) return false;
    for (const char* name : {"llvmpipe", "softpipe", "SwiftShader", "Software Rasterizer"})
        if (std::strstr(r, name)) return true;
    return false;
}

} // namespace eb::gl
