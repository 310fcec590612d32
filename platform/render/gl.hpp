/*
 * Two macro lists name GL functions with their pointer types, and expanding them yields one
 * pointer per entry in eb::gl, so a call such as gl::Clear(mask) goes through a pointer named
 * without the usual prefix. A load fills the pointers and has to succeed before callers rely on
 * the required ones; the loaded flag records that, and the software check then reads the driver's
 * renderer name. Pointers and flag are shared by the whole program, so a later load replaces them
 * for every caller.
 */
#pragma once
// OpenGL entry points, loaded through the window layer once a context exists. Loading by
// hand (instead of linking libGL) keeps the same code working on desktop GL
// and on GLES, where the driver hands out its own function pointers.
#include <GL/glcorearb.h>

// Functions that load insists on. X is a macro supplied by whoever expands the list, and each
// entry gives it a pointer type from glcorearb.h and a GL name without its prefix. The entry for
// Clear thus becomes an extern declaration here, a null pointer in gl.cpp and a lookup of
// "glClear" in load. Adding an entry is enough to declare, define and load a function, but it also
// makes load fail wherever the lookup returns null for it, so a function that callers can do
// without belongs in the optional list. The order decides which missing name is reported.
#define EB_GL_FUNCTIONS(X)                                                                                   \
    X(PFNGLGETSTRINGPROC, GetString)                                                                         \
    X(PFNGLGETERRORPROC, GetError)                                                                           \
    X(PFNGLGETINTEGERVPROC, GetIntegerv)                                                                     \
    X(PFNGLGETFLOATVPROC, GetFloatv)                                                                         \
    X(PFNGLVIEWPORTPROC, Viewport)                                                                           \
    X(PFNGLCLEARCOLORPROC, ClearColor)                                                                       \
    X(PFNGLCLEARPROC, Clear)                                                                                 \
    X(PFNGLENABLEPROC, Enable)                                                                               \
    X(PFNGLDISABLEPROC, Disable)                                                                             \
    X(PFNGLBLENDFUNCSEPARATEPROC, BlendFuncSeparate)                                                         \
    X(PFNGLDEPTHMASKPROC, DepthMask)                                                                         \
    X(PFNGLDEPTHFUNCPROC, DepthFunc)                                                                         \
    X(PFNGLCULLFACEPROC, CullFace)                                                                           \
    X(PFNGLFRONTFACEPROC, FrontFace)                                                                         \
    X(PFNGLREADPIXELSPROC, ReadPixels)                                                                       \
    X(PFNGLPIXELSTOREIPROC, PixelStorei)                                                                     \
    X(PFNGLFINISHPROC, Finish)                                                                               \
    X(PFNGLFLUSHPROC, Flush)                                                                                 \
    X(PFNGLCREATESHADERPROC, CreateShader)                                                                   \
    X(PFNGLSHADERSOURCEPROC, ShaderSource)                                                                   \
    X(PFNGLCOMPILESHADERPROC, CompileShader)                                                                 \
    X(PFNGLGETSHADERIVPROC, GetShaderiv)                                                                     \
    X(PFNGLGETSHADERINFOLOGPROC, GetShaderInfoLog)                                                           \
    X(PFNGLDELETESHADERPROC, DeleteShader)                                                                   \
    X(PFNGLCREATEPROGRAMPROC, CreateProgram)                                                                 \
    X(PFNGLATTACHSHADERPROC, AttachShader)                                                                   \
    X(PFNGLDETACHSHADERPROC, DetachShader)                                                                   \
    X(PFNGLLINKPROGRAMPROC, LinkProgram)                                                                     \
    X(PFNGLGETPROGRAMIVPROC, GetProgramiv)                                                                   \
    X(PFNGLGETPROGRAMINFOLOGPROC, GetProgramInfoLog)                                                         \
    X(PFNGLDELETEPROGRAMPROC, DeleteProgram)                                                                 \
    X(PFNGLUSEPROGRAMPROC, UseProgram)                                                                       \
    X(PFNGLGETUNIFORMLOCATIONPROC, GetUniformLocation)                                                       \
    X(PFNGLUNIFORM1IPROC, Uniform1i)                                                                         \
    X(PFNGLUNIFORM1FPROC, Uniform1f)                                                                         \
    X(PFNGLUNIFORM2FPROC, Uniform2f)                                                                         \
    X(PFNGLUNIFORM2IPROC, Uniform2i)                                                                         \
    X(PFNGLUNIFORM3FPROC, Uniform3f)                                                                         \
    X(PFNGLUNIFORM4FPROC, Uniform4f)                                                                         \
    X(PFNGLUNIFORMMATRIX4FVPROC, UniformMatrix4fv)                                                           \
    X(PFNGLGENVERTEXARRAYSPROC, GenVertexArrays)                                                             \
    X(PFNGLBINDVERTEXARRAYPROC, BindVertexArray)                                                             \
    X(PFNGLDELETEVERTEXARRAYSPROC, DeleteVertexArrays)                                                       \
    X(PFNGLGENBUFFERSPROC, GenBuffers)                                                                       \
    X(PFNGLBINDBUFFERPROC, BindBuffer)                                                                       \
    X(PFNGLBUFFERDATAPROC, BufferData)                                                                       \
    X(PFNGLBUFFERSUBDATAPROC, BufferSubData)                                                                 \
    X(PFNGLDELETEBUFFERSPROC, DeleteBuffers)                                                                 \
    X(PFNGLENABLEVERTEXATTRIBARRAYPROC, EnableVertexAttribArray)                                             \
    X(PFNGLVERTEXATTRIBPOINTERPROC, VertexAttribPointer)                                                     \
    X(PFNGLVERTEXATTRIBDIVISORPROC, VertexAttribDivisor)                                                     \
    X(PFNGLDRAWELEMENTSINSTANCEDPROC, DrawElementsInstanced)                                                 \
    X(PFNGLDRAWARRAYSPROC, DrawArrays)                                                                       \
    X(PFNGLDRAWELEMENTSPROC, DrawElements)                                                                   \
    X(PFNGLDRAWARRAYSINSTANCEDPROC, DrawArraysInstanced)                                                     \
    X(PFNGLGENTEXTURESPROC, GenTextures)                                                                     \
    X(PFNGLBINDTEXTUREPROC, BindTexture)                                                                     \
    X(PFNGLTEXIMAGE2DPROC, TexImage2D)                                                                       \
    X(PFNGLTEXPARAMETERIPROC, TexParameteri)                                                                 \
    X(PFNGLDELETETEXTURESPROC, DeleteTextures)                                                               \
    X(PFNGLACTIVETEXTUREPROC, ActiveTexture)                                                                 \
    X(PFNGLGENERATEMIPMAPPROC, GenerateMipmap)

// Entry points a GL 3.3 driver may lack (core since GL 4.1 and GLES 3.0, before
// that extensions): null then, and callers do without.
#define EB_GL_OPTIONAL_FUNCTIONS(X)                                                                          \
    X(PFNGLGETPROGRAMBINARYPROC, GetProgramBinary)                                                           \
    X(PFNGLPROGRAMBINARYPROC, ProgramBinary)                                                                 \
    X(PFNGLRELEASESHADERCOMPILERPROC, ReleaseShaderCompiler)

namespace eb::gl {

// Turns one list entry into a declaration. Without extern, each source that includes this header
// would define its own pointers and linking two of them would fail; the single definitions are in
// gl.cpp. The macro is undefined after both lists, so it does not leak into including files.
#define EB_GL_DECLARE(type, name) extern type name;
// Both lists become plain pointer variables, so a call before load, or to an optional function the
// driver lacks, goes through null. The two kinds look alike where they are called: test an
// optional one first, as in if (ProgramBinary).
EB_GL_FUNCTIONS(EB_GL_DECLARE)
EB_GL_OPTIONAL_FUNCTIONS(EB_GL_DECLARE)
#undef EB_GL_DECLARE

// Needs a current context. Returns false (and names the first missing entry
// point in `missing`) when the driver lacks something.
// `getProc` is the window layer's lookup of a GL function by name.
using ProcLoader = void* (*)(const char* name);
// Looks up the required functions in list order and stops at the first null, so on failure the
// later pointers keep their old values and the optional ones are not looked up. An absent optional
// function does not make it fail. `missing` may be null; otherwise it is written only on failure,
// with a full name such as "glClear" that is a string literal, so it stays valid and must not be
// freed. Each call looks everything up afresh, which matters when a new context hands out
// different pointers.
bool load(ProcLoader getProc, const char** missing = nullptr);
// Tells whether the latest load completed: a failed one turns it back to false even after an
// earlier success. It does not check that a context is still current.
bool loaded();
// True for CPU rasterisers (llvmpipe and the like).
bool softwareRenderer();

} // namespace eb::gl
