/*
 * Defines the OpenGL function pointers listed in EB_GL_FUNCTIONS and fills them through SDL.
 * load() needs a GL context and must succeed before the pointers are used; loaded() reports its
 * latest outcome.
 */
#include "platform/present/gl.hpp"

#include <SDL.h>

namespace eb::gl {

#define EB_GL_DEFINE(type, name) type name = nullptr;
EB_GL_FUNCTIONS(EB_GL_DEFINE)
#undef EB_GL_DEFINE

namespace {
bool g_loaded = false;
}

bool load(const char** missing) {
    g_loaded = false;
#define EB_GL_LOAD(type, name)                                                                               \
    name = reinterpret_cast<type>(SDL_GL_GetProcAddress("gl" #name));                                        \
    if (!name) {                                                                                             \
        if (missing) *missing = "gl" #name;                                                                  \
        return false;                                                                                        \
    }
    // Stops at the first missing name; pointers bound before it keep their values.
    EB_GL_FUNCTIONS(EB_GL_LOAD)
#undef EB_GL_LOAD
    g_loaded = true;
    return true;
}

bool loaded() {
    return g_loaded;
}

} // namespace eb::gl
