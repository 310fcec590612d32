#pragma once
// Shader sources. Bodies keep to what GLSL ES 3.00 and GLSL 3.30 share, so
// only the #version line depends on the context.
#include <string>

namespace eb::shaders {

std::string withVersion(bool gles, const char* body, const char* shared = "");

extern const char* const kMeshVertex;
extern const char* const kMeshFragment;
extern const char* const kSkyVertex;
extern const char* const kSkyFragment;
extern const char* const kParticleVertex;
extern const char* const kParticleFragment;
extern const char* const kUiVertex;
extern const char* const kUiFragment;

} // namespace eb::shaders
