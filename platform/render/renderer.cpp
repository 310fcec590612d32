/*
 * Draws a DrawList with OpenGL or GLES: sky, instanced meshes, point particles and UI quads. init
 * links the programs and builds the static geometry, and render does no GL work until that has
 * succeeded. In a frame the meshes are culled, sorted and packed into one instance buffer, which
 * the opaque and the transparent pass then read in runs; particles and UI fill buffers of their
 * own. The passes share the scratch vector `data` and the GL blend and depth state, so their order
 * in render matters. Picture textures are made on first use and dropped once their owner is gone.
 */
#include "platform/render/renderer.hpp"

#include "platform/core/log.hpp"
#include "platform/render/gl.hpp"
#include "platform/render/meshes.hpp"
#include "platform/render/shader_cache.hpp"
#include "platform/render/shaders.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <unordered_map>

namespace eb {

// Takes world space to eye space. With an unrotated camera at (0, 0, -10), the origin moves to z =
// 10 and the mirror makes it -10, so what lies ahead has negative z, as projectionMatrix expects.
Mat4 viewMatrix(const CameraView& camera) {
    // Inverse of the camera's rigid transform, then Z mirrored: the world is
    // left-handed and the camera looks along +Z, GL clip space looks along -Z.
    Mat4 inv = Mat4::rotate(camera.rotation.conjugate()) * Mat4::translate(-camera.position);
    return Mat4::scale({1, 1, -1}) * inv;
}

// Maps eye z = -near to -1 and z = -far to +1 after the divide by w, which row 3 sets to -z. With
// near 1 and far 3, at(2, 2) is -2 and at(2, 3) is -3: z = -1 gives (2 - 3) / 1 = -1, and z = -3
// gives (6 - 3) / 3 = 1.
Mat4 projectionMatrix(const CameraView& camera, float aspect) {
    // fovY is the full vertical angle in degrees: 90 gives tan 45 = 1, so f = 1. The clamp keeps
    // the tangent off zero and off its pole. drawSky and ViewVolume repeat it, and the three must
    // agree or sky and culling no longer match the geometry.
    float f = 1.0f / std::tan(std::clamp(camera.fovY, 1.0f, 179.0f) * kDegToRad * 0.5f);
    // Far is pushed out to at least twice near, so the divisor n - fa below cannot be zero.
    float n = std::max(camera.nearPlane, 1e-4f), fa = std::max(camera.farPlane, n * 2);
    Mat4 p;
    p.m = {};
    p.at(0, 0) = f / std::max(aspect, 1e-6f);
    p.at(1, 1) = f;
    p.at(2, 2) = (fa + n) / (n - fa);
    p.at(2, 3) = 2 * fa * n / (n - fa);
    p.at(3, 2) = -1;
    return p;
}

namespace {

// Entries for the faceted version of a kind that is already faceted stay all zero; prepareMeshes
// picks the smooth entry for those kinds.
struct GpuMesh {
    GLuint vao = 0, vbo = 0, ibo = 0;
    GLsizei count = 0;
};

// The map's key is a bare address, which a later picture can be given again. The weak owner tells
// whether the entry still belongs to the picture asked for, without keeping that picture alive.
struct PictureTexture {
    std::weak_ptr<const PictureData> owner;
    GLuint texture = 0;
    std::uint64_t version = 0;
};

// Six vec4s, so attributes 2 to 7 with a stride of 96 bytes. packInstances, the enableInstanced
// call in init and the instanceAttribs call in drawMeshPass must change together with it.
constexpr int kMeshFloats = 24;     // model (16), colour (4), emission (3), shading (1)
constexpr int kParticleFloats = 10; // position, size, colour, rotation, kind
constexpr int kMeshBatches = kMeshKindCount * kMeshDetailLevels; // each smooth and faceted
// Four vec4s. pushUi has to append exactly this many floats per quad, since drawUi finds quad i at
// i * kUiFloats.
constexpr int kUiFloats = 16;                                    // rect, uv rect, colour, fill

// Returns 0 and fills `error` when the source does not compile. The failed shader is deleted here,
// so the caller has nothing to release.
GLuint compile(GLenum type, const std::string& src, std::string& error) {
    GLuint s = gl::CreateShader(type);
    const char* p = src.c_str();
    gl::ShaderSource(s, 1, &p, nullptr);
    gl::CompileShader(s);
    GLint ok = 0;
    gl::GetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        gl::GetShaderInfoLog(s, sizeof log, nullptr, log);
        error = std::string(type == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + log;
        gl::DeleteShader(s);
        return 0;
    }
    return s;
}

GLuint link(ShaderCache& cache, bool gles, const char* vs, const char* fs, std::string& error,
            const char* shared = "") {
    const std::string vertex = shaders::withVersion(gles, vs, shared),
                      fragment = shaders::withVersion(gles, fs, shared);
    // The cache is asked with the final texts, version and shared part applied, because the same
    // vs and fs are linked twice with different defines. A hit skips compiling altogether.
    if (GLuint cached = cache.load(vertex, fragment)) return cached;
    GLuint v = compile(GL_VERTEX_SHADER, vertex, error);
    if (!v) return 0;
    GLuint f = compile(GL_FRAGMENT_SHADER, fragment, error);
    if (!f) {
        gl::DeleteShader(v);
        return 0;
    }
    GLuint p = gl::CreateProgram();
    gl::AttachShader(p, v);
    gl::AttachShader(p, f);
    gl::LinkProgram(p);
    // Detached, the shaders (and the compiler's copy of them) really go.
    gl::DetachShader(p, v);
    gl::DetachShader(p, f);
    gl::DeleteShader(v);
    gl::DeleteShader(f);
    GLint ok = 0;
    gl::GetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        gl::GetProgramInfoLog(p, sizeof log, nullptr, log);
        error = std::string("shader link: ") + log;
        gl::DeleteProgram(p);
        return 0;
    }
    // Stored once the link is known to be good, under the same two texts that load is asked with.
    cache.store(p, vertex, fragment);
    return p;
}

void uniform(GLint at, Vec3 v) {
    gl::Uniform3f(at, v.x, v.y, v.z);
}
// Alpha is not sent; a scale such as a light's intensity multiplies the three colour channels.
void uniform(GLint at, Color c, float scale = 1) {
    gl::Uniform3f(at, c.r * scale, c.g * scale, c.b * scale);
}
// Without the transpose flag GL reads the 16 floats column by column, so Mat4 has to store them
// that way.
void uniform(GLint at, const Mat4& m) {
    gl::UniformMatrix4fv(at, 1, GL_FALSE, m.m.data());
}

// Uniform locations, looked up once when the program is linked.
struct MeshProgram {
    // prog must be set before locate runs, and locate must run again after a new link: locations
    // belong to one program, which is why mesh and liquid keep separate sets. A name the program
    // does not use gives -1, and GL ignores a uniform set at -1.
    GLuint prog = 0;
    GLint viewProj, toLight, lightColor, ambientSky, ambientGround, cameraPos, cameraForward, fogColor, fog,
        time;
    void locate() {
        auto at = [&](const char* name) { return gl::GetUniformLocation(prog, name); };
        viewProj = at("uViewProj");
        toLight = at("uToLight");
        lightColor = at("uLightColor");
        ambientSky = at("uAmbientSky");
        ambientGround = at("uAmbientGround");
        cameraPos = at("uCameraPos");
        cameraForward = at("uCameraForward");
        fogColor = at("uFogColor");
        fog = at("uFog");
        time = at("uTime");
    }
};

struct SkyProgram {
    GLuint prog = 0;
    GLint forward, right, up, tanHalf, top, horizon, toLight, lightColor, grid;
    void locate() {
        auto at = [&](const char* name) { return gl::GetUniformLocation(prog, name); };
        forward = at("uForward");
        right = at("uRight");
        up = at("uUp");
        tanHalf = at("uTanHalf");
        top = at("uTop");
        horizon = at("uHorizon");
        toLight = at("uToLight");
        lightColor = at("uLightColor");
        grid = at("uGrid");
    }
};

// Points instance attributes [first, first + count) at consecutive vec4s of a
// stream buffer (the last one may be shorter: `lastSize` floats).
void instanceAttribs(GLuint buffer, int first, int count, int lastSize, int strideFloats,
                     std::size_t offsetBytes) {
    // VertexAttribPointer records the buffer bound at this moment into the vertex array bound at
    // this moment, so the caller binds its vertex array first.
    gl::BindBuffer(GL_ARRAY_BUFFER, buffer);
    for (int i = 0; i < count; ++i) {
        int size = i + 1 == count ? lastSize : 4;
        // Moving the base offset makes a draw start at a later instance. For a mesh run starting
        // at instance 10 the offset is 10 * 96 = 960 bytes, so attribute 2 reads at 960, attribute
        // 3 at 976, and so on in steps of 16.
        gl::VertexAttribPointer(
            static_cast<GLuint>(first + i), size, GL_FLOAT, GL_FALSE,
            strideFloats * static_cast<GLsizei>(sizeof(float)),
            reinterpret_cast<const void*>(offsetBytes + static_cast<std::size_t>(i) * 16));
    }
}

// A divisor of 1 moves these attributes on once per instance instead of once per vertex. Both
// settings are stored in the bound vertex array, so init makes them once and the draws only move
// the pointers.
void enableInstanced(int first, int count) {
    for (int i = first; i < first + count; ++i) {
        gl::EnableVertexAttribArray(static_cast<GLuint>(i));
        gl::VertexAttribDivisor(static_cast<GLuint>(i), 1);
    }
}

// One dynamic buffer refilled every frame. GPUs get a fresh allocation
// (orphaning, so they never wait on the last frame); a software rasteriser has
// finished with it already and would only pay page faults for new memory.
void upload(GLenum target, GLuint buffer, const void* bytes, std::size_t size, std::size_t& capacity,
            bool inPlace) {
    gl::BindBuffer(target, buffer);
    bool grow = size > capacity;
    // `capacity` is the buffer's size in bytes and belongs to one buffer object. Growing at least
    // doubles it: 1200 bytes wanted with 1000 held allocates 2000, so a slowly growing scene does
    // not reallocate on each frame.
    if (grow) capacity = std::max<std::size_t>(size, capacity * 2);
    // The null pointer allocates storage without filling it; the whole capacity is asked for, not
    // just `size`, so that `capacity` stays true.
    if (grow || !inPlace) gl::BufferData(target, static_cast<GLsizeiptr>(capacity), nullptr, GL_STREAM_DRAW);
    if (size > 0) gl::BufferSubData(target, 0, static_cast<GLsizeiptr>(size), bytes);
}

// The corners are in triangle strip order: (lo, lo), (hi, lo), (lo, hi), (hi, hi). The instanced
// attributes are enabled here but get their pointers at draw time, so nothing may be drawn from
// this vertex array before instanceAttribs has run.
GLuint quadVao(GLuint& vbo, float lo, float hi, int firstInstanced, int instancedCount) {
    GLuint vao = 0;
    gl::GenVertexArrays(1, &vao);
    gl::BindVertexArray(vao);
    const float corners[] = {lo, lo, hi, lo, lo, hi, hi, hi};
    gl::GenBuffers(1, &vbo);
    gl::BindBuffer(GL_ARRAY_BUFFER, vbo);
    gl::BufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
    gl::EnableVertexAttribArray(0);
    gl::VertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    enableInstanced(firstInstanced, instancedCount);
    gl::BindVertexArray(0);
    return vao;
}

// A key whose unsigned order is the float's order, reversed (far first).
std::uint32_t farFirstKey(float depth) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &depth, sizeof bits);
    // Non-negative floats already sort as integers and need only the top bit set to come after the
    // negatives; negatives sort backwards, so their bits are flipped. 1.0 (0x3F800000) becomes
    // 0xBF800000 and is returned as 0x407FFFFF, while 2.0 is returned as 0x3FFFFFFF, which is
    // smaller and so sorts first.
    bits = bits & 0x80000000u ? ~bits : bits | 0x80000000u;
    return ~bits;
}

// Sorts by the high 32 bits, stable: a byte per pass, skipping bytes all
// items share. For the thousands of particles a frame, several times faster
// than a comparator sort.
void radixSortHigh(std::vector<std::uint64_t>& items, std::vector<std::uint64_t>& scratch) {
    scratch.resize(items.size());
    // The lowest of the four key bytes goes first. Since a pass keeps the order of equal bytes,
    // the order from earlier passes survives wherever the later, weightier byte ties.
    for (int shift = 32; shift < 64; shift += 8) {
        // Counts go one slot up, so that after the running sum at[b] is where byte b starts. With
        // byte 3 seen twice and byte 5 once, at[4] = 2 and at[6] = 1; summed, byte 3 writes from 0
        // and byte 5 from 2.
        std::array<std::size_t, 257> at{};
        for (std::uint64_t v : items)
            ++at[((v >> shift) & 0xFF) + 1];
        // A count equal to the item count means one byte value is shared by all items, so the pass
        // would change nothing. For an empty list the zero counts match too, and each pass is
        // skipped.
        if (std::find(at.begin(), at.end(), items.size()) != at.end()) continue;
        for (std::size_t b = 1; b < at.size(); ++b)
            at[b] += at[b - 1];
        for (std::uint64_t v : items)
            scratch[at[(v >> shift) & 0xFF]++] = v;
        // Swapping after each pass that ran leaves the latest order in `items`, however many
        // passes were skipped.
        items.swap(scratch);
    }
}

void pushColor(std::vector<float>& out, Color c) {
    out.insert(out.end(), {c.r, c.g, c.b, c.a});
}

} // namespace

// Owns the GL objects and the state kept between frames. Zero stands for "no object" in the
// handles, and shutdown puts them back to it so that init can run again.
struct Renderer::Impl {
    bool ready = false;
    bool software = false;
    MeshProgram mesh, liquid; // liquid: the surface mesh's waves
    bool liquidSet = false;   // liquid has this frame's uniforms
    SkyProgram sky;
    GLuint particleProg = 0;
    // Plain quads, and the radial fills: only those work out an angle per pixel.
    std::array<GLuint, 2> uiProg{};
    std::array<GLint, 2> uiScreen{-1, -1};
    int uiWidth = 0, uiHeight = 0; // the screen size uiScreen holds
    GLint particleViewProj = -1, particlePixels = -1, particleMaxPoint = -1;
    // A starting value; init replaces it with the driver's own limit, and drawParticles hands it
    // to the vertex shader.
    float maxPointSize = 64;
    // Smooth geometry, then faceted (flat shading lit per vertex like the rest).
    std::array<GpuMesh, 2 * kMeshBatches> meshes{};
    GLuint meshInstances = 0, particleInstances = 0, uiInstances = 0;
    std::size_t meshCap = 0, particleCap = 0, uiCap = 0;
    // emptyVao has no attributes enabled. The sky draw reads none, but a core profile refuses to
    // draw with no vertex array bound.
    GLuint particleVao = 0, uiVao = 0, uiQuad = 0, emptyVao = 0;
    // One white pixel, bound when an image has no usable picture, so that UI quads with and
    // without a picture go through the same program.
    GLuint white = 0;
    std::unordered_map<const PictureData*, PictureTexture> pictures;
    // Counts rendered frames and sets the pace of purgePictures.
    std::uint64_t frame = 0;
    TextCache text;
    ShaderCache programCache;
    // Texts that name a font of their own; one that cannot be read uses `text`.
    std::map<std::string, std::unique_ptr<TextCache>, std::less<>> fonts;
    FrameStats stats;

    // Scratch, kept between frames to avoid allocations.
    std::vector<float> data;
    struct Sorted {
        float depth;
        std::uint32_t index;
        std::uint16_t batch; // faceted * kMeshBatches + kind * detail levels + detail
        bool opaque;
    };
    std::vector<Sorted> order;
    // Particles to draw: far-to-near key in the high half, index in the low.
    std::vector<std::uint64_t> sortedParticles, sortScratch;
    // What must match for neighbouring quads to share a draw call: the texture bound and which of
    // the two UI programs runs.
    struct UiDraw {
        GLuint texture;
        bool radial;
        bool operator==(const UiDraw&) const = default;
    };
    std::vector<UiDraw> uiDraws;
    struct Run {
        std::uint16_t batch;
        std::size_t first, count; // into `order`
    };
    std::vector<Run> runs;

    bool init(bool gles, std::string& error);
    void shutdown();
    void drawSky(const DrawList& list, float aspect);
    void prepareMeshes(const DrawList& list, float aspect, int height);
    void drawMeshPass(const DrawList& list, const Mat4& viewProj, bool opaque);
    void packInstances(const DrawList& list);
    void drawParticles(const DrawList& list, const Mat4& viewProj, float aspect, int height);
    void drawUi(const DrawList& list, int width, int height);
    GLuint pictureTexture(const Picture& pic, bool minified);
    TextCache& textFor(const std::string& font);
    void meshUniforms(const MeshProgram& m, const DrawList& list, const Mat4& viewProj);
    void purgePictures();
};

// Each link is tried only if the one before it gave a program, so `error` holds the first failure
// and checking the last handle is enough to know that the whole chain worked. A context must be
// loaded and current.
bool Renderer::Impl::init(bool gles, std::string& error) {
    if (!gl::loaded()) {
        error = "no GL context";
        return false;
    }
    software = gl::softwareRenderer();
    mesh.prog = link(programCache, gles, shaders::kMeshVertex, shaders::kMeshFragment, error);
    liquid.prog = mesh.prog ? link(programCache, gles, shaders::kMeshVertex, shaders::kMeshFragment, error,
                                   "#define LIQUID 1\n")
                            : 0;
    sky.prog = liquid.prog ? link(programCache, gles, shaders::kSkyVertex, shaders::kSkyFragment, error) : 0;
    particleProg =
        sky.prog ? link(programCache, gles, shaders::kParticleVertex, shaders::kParticleFragment, error) : 0;
    uiProg[0] = particleProg ? link(programCache, gles, shaders::kUiVertex, shaders::kUiFragment, error) : 0;
    uiProg[1] = uiProg[0] ? link(programCache, gles, shaders::kUiVertex, shaders::kUiFragment, error,
                                 "#define RADIAL 1\n")
                          : 0;
    if (!uiProg[1]) {
        // Frees the programs that did link. Renderer::shutdown would not do it, because `ready` is
        // still false here.
        shutdown();
        return false;
    }

    // All programs are made: the compiler's working state can go (Mesa keeps
    // several megabytes of it from the first compile on). A later compile
    // brings it back.
    if (gl::ReleaseShaderCompiler) gl::ReleaseShaderCompiler();
    // Locations are read once the programs exist; the draw methods use them without checking.
    mesh.locate();
    liquid.locate();
    sky.locate();
    particleViewProj = gl::GetUniformLocation(particleProg, "uViewProj");
    particlePixels = gl::GetUniformLocation(particleProg, "uPixelsPerUnit");
    particleMaxPoint = gl::GetUniformLocation(particleProg, "uMaxPoint");
    for (std::size_t i = 0; i < uiProg.size(); ++i)
        uiScreen[i] = gl::GetUniformLocation(uiProg[i], "uScreen");
    // These defaults remain if the query below writes nothing.
    GLfloat pointRange[2] = {1, 64};
    // Desktop core names the range GL_POINT_SIZE_RANGE; GLES its aliased one (0x846D).
    gl::GetFloatv(gles ? 0x846D : GL_POINT_SIZE_RANGE, pointRange);
    maxPointSize = pointRange[1];
    // Sizes come from the vertex shader (always so on GLES).
    if (!gles) gl::Enable(GL_PROGRAM_POINT_SIZE);

    gl::GenBuffers(1, &meshInstances);
    gl::GenBuffers(1, &particleInstances);
    gl::GenBuffers(1, &uiInstances);
    for (std::size_t k = 0; k < meshes.size(); ++k) {
        // Undoes the batch numbering that prepareMeshes uses: facets * kMeshBatches + kind *
        // kMeshDetailLevels + detail. With three detail levels, k = 7 would be kind 2 at detail 1.
        // The two formulas must stay in step, as batch numbers index `meshes` directly.
        const auto kind = static_cast<MeshKind>(k % kMeshBatches / kMeshDetailLevels);
        MeshData data = buildMesh(kind, static_cast<int>(k % kMeshDetailLevels));
        if (k >= kMeshBatches) {
            if (alreadyFaceted(kind)) continue; // drawn with the smooth batch
            data = faceted(data);
        }
        GpuMesh& m = meshes[k];
        gl::GenVertexArrays(1, &m.vao);
        // Bound before the buffers below, because the vertex array records the attribute pointers
        // and the element buffer binding made while it is bound.
        gl::BindVertexArray(m.vao);
        gl::GenBuffers(1, &m.vbo);
        gl::BindBuffer(GL_ARRAY_BUFFER, m.vbo);
        gl::BufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(MeshVertex)),
                       data.vertices.data(), GL_STATIC_DRAW);
        gl::EnableVertexAttribArray(0);
        gl::VertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), nullptr);
        gl::EnableVertexAttribArray(1);
        // The second attribute starts one Vec3 into the vertex, straight after the first.
        gl::VertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex),
                                reinterpret_cast<const void*>(sizeof(Vec3)));
        gl::GenBuffers(1, &m.ibo);
        gl::BindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.ibo);
        gl::BufferData(GL_ELEMENT_ARRAY_BUFFER,
                       static_cast<GLsizeiptr>(data.indices.size() * sizeof(std::uint16_t)),
                       data.indices.data(), GL_STATIC_DRAW);
        m.count = static_cast<GLsizei>(data.indices.size());
        // Attributes 2 to 7 are enabled here; their pointers are set for each run in drawMeshPass.
        enableInstanced(2, 6);
    }
    // Unbound so that later buffer bindings cannot alter the last mesh's vertex array.
    gl::BindVertexArray(0);
    gl::GenVertexArrays(1, &particleVao);
    gl::BindVertexArray(particleVao);
    // Particle pointers can be set once, since a frame's draw starts at the first particle. upload
    // may give the buffer new storage but keeps its name, so these pointers stay good.
    gl::BindBuffer(GL_ARRAY_BUFFER, particleInstances);
    const auto stride = static_cast<GLsizei>(kParticleFloats * sizeof(float));
    const int sizes[] = {4, 4, 2};
    // Advances the offset by this attribute's size before moving on to the next: 0, 4 and 8
    // floats, or 0, 16 and 32 bytes of a 40 byte stride. The sizes must add up to kParticleFloats.
    for (GLuint a = 0, offset = 0; a < 3; offset += static_cast<GLuint>(sizes[a]), ++a) {
        gl::EnableVertexAttribArray(a);
        gl::VertexAttribPointer(
            a, sizes[a], GL_FLOAT, GL_FALSE, stride,
            reinterpret_cast<const void*>(static_cast<std::size_t>(offset) * sizeof(float)));
    }
    gl::BindVertexArray(0);
    uiVao = quadVao(uiQuad, 0.0f, 1.0f, 1, 4);
    gl::GenVertexArrays(1, &emptyVao);

    const std::uint8_t px[4] = {255, 255, 255, 255};
    gl::GenTextures(1, &white);
    gl::BindTexture(GL_TEXTURE_2D, white);
    gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, px);
    // GL's default minifying filter wants mipmaps, and a texture with one level would then count
    // as incomplete and not be sampled as white.
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    for (GLuint p : uiProg) {
        gl::UseProgram(p);
        // Sampler uniforms stay with their program, so texture unit 0 is set once here; drawUi
        // binds its textures on that unit.
        gl::Uniform1i(gl::GetUniformLocation(p, "uTexture"), 0);
    }
    // Set last, because render and Renderer::shutdown trust this flag to mean that the objects
    // above exist.
    ready = true;
    return true;
}

// A cache is made on the first request for a name and kept even if its font turns out unreadable,
// so later texts do not construct it again. The reference stays good while `fonts` grows, as the
// caches are held by pointer.
TextCache& Renderer::Impl::textFor(const std::string& font) {
    if (font.empty()) return text;
    auto it = fonts.find(font);
    if (it == fonts.end()) it = fonts.emplace(font, std::make_unique<TextCache>(font)).first;
    return it->second->hasFont() ? *it->second : text;
}

// Deletes the GL objects and returns the fields that describe them to their starting values. GL
// ignores the name 0 in the delete calls for arrays, buffers and textures, so this also works when
// init stopped half way. The context that made the objects has to be current.
void Renderer::Impl::shutdown() {
    if (!gl::loaded()) return;
    text.releaseTextures();
    for (auto& [name, cache] : fonts)
        cache->releaseTextures();
    for (auto& [p, t] : pictures)
        gl::DeleteTextures(1, &t.texture);
    pictures.clear();
    for (GpuMesh& m : meshes) {
        gl::DeleteVertexArrays(1, &m.vao);
        gl::DeleteBuffers(1, &m.vbo);
        gl::DeleteBuffers(1, &m.ibo);
        m = {};
    }
    for (GLuint* vao : {&particleVao, &uiVao, &emptyVao})
        gl::DeleteVertexArrays(1, vao);
    for (GLuint* b : {&meshInstances, &particleInstances, &uiInstances, &uiQuad})
        gl::DeleteBuffers(1, b);
    gl::DeleteTextures(1, &white);
    for (GLuint p : {mesh.prog, liquid.prog, sky.prog, particleProg, uiProg[0], uiProg[1]})
        if (p) gl::DeleteProgram(p);
    mesh = {};
    liquid = {};
    sky = {};
    particleProg = 0;
    uiProg = {};
    particleVao = uiVao = emptyVao = meshInstances = particleInstances = uiInstances = 0;
    uiQuad = white = 0;
    // New buffers start with no storage. A stale capacity would let upload write into one in place
    // without allocating it first.
    meshCap = particleCap = uiCap = 0;
    // Makes drawUi send the screen size again, as newly linked programs do not know it.
    uiWidth = uiHeight = 0;
    ready = false;
}

// The top colour's alpha is the switch: at 0 or below nothing is drawn and the clear colour stays.
// It runs after the opaque meshes, tests depth against them and writes none itself.
void Renderer::Impl::drawSky(const DrawList& list, float aspect) {
    const CameraView& cam = list.camera;
    if (cam.skyTop.a <= 0) return;
    float tanY = std::tan(std::clamp(cam.fovY, 1.0f, 179.0f) * kDegToRad * 0.5f);
    gl::UseProgram(sky.prog);
    uniform(sky.forward, (cam.rotation * Vec3{0, 0, 1}));
    uniform(sky.right, (cam.rotation * Vec3{1, 0, 0}));
    uniform(sky.up, (cam.rotation * Vec3{0, 1, 0}));
    // With a 90 degree fovY and an aspect of 2 this sends (2, 1): how far right and up a ray at
    // the screen's edge leans for one unit forward.
    gl::Uniform2f(sky.tanHalf, tanY * aspect, tanY);
    uniform(sky.top, cam.skyTop);
    // A horizon with zero alpha counts as not given, and the sky then fades into the clear colour.
    uniform(sky.horizon, cam.skyHorizon.a > 0 ? cam.skyHorizon : cam.clear);
    // `direction` is negated here, as the shader wants the way towards the light.
    uniform(sky.toLight, -list.lighting.direction.normalized());
    uniform(sky.lightColor, list.lighting.light, list.lighting.intensity);
    gl::Enable(GL_DEPTH_TEST);
    gl::DepthMask(GL_FALSE);
    gl::Disable(GL_BLEND);
    // The gradient runs up the screen; across it the colour changes slowly,
    // so few columns do, and each grid vertex costs this thread a shading.
    const int cols = 8, rows = 16;
    // The vertex shader must divide the screen by these same numbers, since the draw below
    // supplies nothing but vertex indices: 8 * 16 cells of two triangles, 768 vertices.
    gl::Uniform2i(sky.grid, cols, rows);
    gl::BindVertexArray(emptyVao);
    gl::DrawArrays(GL_TRIANGLES, 0, cols * rows * 6);
    ++stats.drawCalls;
}

// The frame's uniforms, once, before either pass.
void Renderer::Impl::meshUniforms(const MeshProgram& m, const DrawList& list, const Mat4& viewProj) {
    const Lighting& l = list.lighting;
    // Squares each channel and then applies the scale, so a light channel of 0.5 at intensity 2 is
    // sent as 0.25 * 2 = 0.5. The fog colour further down is sent as it is.
    auto sq = [](Color c, float s) { return Color{c.r * c.r * s, c.g * c.g * s, c.b * c.b * s, 1}; };
    // The floor avoids dividing by zero when fog ends where it starts or before; the fog then
    // becomes a near step at `start`.
    float span = std::max(list.fog.end - list.fog.start, 1e-3f);
    gl::UseProgram(m.prog);
    uniform(m.viewProj, viewProj);
    uniform(m.toLight, -l.direction.normalized());
    uniform(m.lightColor, sq(l.light, l.intensity));
    uniform(m.ambientSky, sq(l.ambientSky, 1));
    uniform(m.ambientGround, sq(l.ambientGround, 1));
    uniform(m.cameraPos, list.camera.position);
    uniform(m.cameraForward, (list.camera.rotation * Vec3{0, 0, 1}));
    uniform(m.fogColor, list.fog.color);
    // Packs start, inverse length and an on/off flag. Fog from 10 to 60 is sent as (10, 0.02, 1),
    // which lets the shader multiply instead of divide.
    gl::Uniform3f(m.fog, list.fog.start, 1.0f / span, list.fog.enabled ? 1.0f : 0.0f);
    // Wrapped well inside float precision; every wave's period divides it.
    gl::Uniform1f(m.time, static_cast<float>(std::fmod(static_cast<double>(list.time), 628.3185307179586)));
}

namespace {

// What the camera sees, for culling spheres and sizing them on screen.
struct ViewVolume {
    Vec3 eye, forward, right, up;
    float nearPlane, farPlane;
    float cosX, sinX, cosY, sinY; // half-angles of the frustum's side planes
    float pixelsPerUnit;          // at depth 1

    // The three axes are the camera's own, and the half-angles come from the same clamped fovY as
    // the projection, so culling follows what is drawn.
    ViewVolume(const CameraView& cam, float aspect, int height) {
        eye = cam.position;
        forward = (cam.rotation * Vec3{0, 0, 1});
        right = (cam.rotation * Vec3{1, 0, 0});
        up = (cam.rotation * Vec3{0, 1, 0});
        nearPlane = cam.nearPlane;
        farPlane = cam.farPlane;
        float tanY = std::tan(std::clamp(cam.fovY, 1.0f, 179.0f) * kDegToRad * 0.5f), tanX = tanY * aspect;
        // Gets cosine and sine from the tangent without an inverse call: cos = 1 / sqrt(1 + tan²).
        // A 90 degree view has tan 1, so both are about 0.707.
        cosY = 1 / std::sqrt(1 + tanY * tanY);
        sinY = tanY * cosY;
        cosX = 1 / std::sqrt(1 + tanX * tanX);
        sinX = tanX * cosX;
        // Half the height covers tanY units at depth 1. At 1000 pixels and 90 degrees that is 500
        // pixels per unit, and 50 at depth 10.
        pixelsPerUnit = static_cast<float>(height) * 0.5f / tanY;
    }
    // False when the sphere is wholly outside; `depth` is along the view.
    bool sees(Vec3 centre, float radius, float& depth) const {
        Vec3 d = centre - eye;
        depth = dot(d, forward);
        if (depth + radius < nearPlane || depth - radius > farPlane) return false;
        // Taking absolute values folds left onto right and bottom onto top, so two side planes do
        // the work of four.
        float x = std::abs(dot(d, right)), y = std::abs(dot(d, up));
        // The left sides are signed distances to the side planes. At 90 degrees, y = 12 and depth
        // 10 give (12 - 10) * 0.707 = 1.41: a radius of 1 is culled, a radius of 2 is kept. Near a
        // corner of the frustum a sphere slightly outside can still pass, which costs a draw but
        // loses nothing visible.
        return x * cosX - depth * sinX <= radius && y * cosY - depth * sinY <= radius;
    }
};

// Returns the length of the longest of the three axis columns, so a scale of (1, 3, 2) gives 3.
// The bounding radius is multiplied by it, which keeps the sphere around a mesh stretched along
// one axis. Comparing squares needs a single square root.
float maxAxisScale(const Mat4& m) {
    auto col = [&](int c) {
        return m.at(0, c) * m.at(0, c) + m.at(1, c) * m.at(1, c) + m.at(2, c) * m.at(2, c);
    };
    return std::sqrt(std::max({col(0), col(1), col(2)}));
}

// Finer meshes only where the silhouette would show their edges: the chord
// error stays under about a pixel.
int detailFor(MeshKind kind, float screenRadius) {
    if (kind == MeshKind::Box || kind == MeshKind::Plane || kind == MeshKind::Surface)
        return 0; // flat sides: one level
    // Lower numbers are finer meshes. The radius is in pixels: 60 picks level 0, 50 picks 1, and
    // 14 or less picks 2.
    return screenRadius > 50 ? 0 : screenRadius > 14 ? 1 : 2;
}

} // namespace

// Writes the instances in the sequence of `order`, so entry i of `order` begins at float i *
// kMeshFloats, which is what run.first is turned into at draw time. It must therefore run after
// the sort.
void Renderer::Impl::packInstances(const DrawList& list) {
    data.clear();
    data.reserve(order.size() * kMeshFloats);
    for (const Sorted& s : order) {
        const MeshInstance& m = list.meshes[s.index];
        data.insert(data.end(), m.model.m.begin(), m.model.m.end());
        pushColor(data, m.color);
        data.insert(data.end(), {m.emission.r, m.emission.g, m.emission.b, static_cast<float>(m.shading)});
    }
    upload(GL_ARRAY_BUFFER, meshInstances, data.data(), data.size() * sizeof(float), meshCap, software);
}

// Decides what both mesh passes will draw: culls, picks a batch for each survivor, sorts, cuts the
// result into runs and uploads the instances once. It has to run before drawMeshPass in the same
// frame, even with no meshes, as it also clears the last frame's runs.
void Renderer::Impl::prepareMeshes(const DrawList& list, float aspect, int height) {
    const ViewVolume view(list.camera, aspect, height);
    // Opaque instances first, grouped by mesh and near to far inside a group
    // (the depth test then rejects hidden pixels early); transparent ones
    // after, far to near, batched where neighbours share a mesh.
    order.clear();
    std::size_t opaqueCount = 0;
    int culled = 0;
    for (std::uint32_t i = 0; i < list.meshes.size(); ++i) {
        const MeshInstance& m = list.meshes[i];
        // Invisible instances and kinds out of range are dropped without counting as culled; the
        // range check also keeps `batch` inside the `meshes` array.
        if (m.color.a <= 0.0f || m.mesh >= MeshKind::Count) continue;
        float radius = meshBoundingRadius(m.mesh) * maxAxisScale(m.model), depth = 0;
        if (!view.sees(m.model.translation(), radius, depth)) {
            ++culled;
            continue;
        }
        // The centre of a large sphere can lie behind the eye while part of it is in view, so its
        // depth is raised to the near plane before dividing. Such a mesh comes out large on screen
        // and gets a fine level.
        int detail = detailFor(m.mesh, radius * view.pixelsPerUnit / std::max(depth, view.nearPlane));
        bool opaque = m.color.a >= 0.999f;
        // Kinds that are already faceted keep their smooth batch, because init leaves their
        // faceted slot empty. The test must match the one there.
        int facets = m.shading == Shading::Flat && !alreadyFaceted(m.mesh) ? 1 : 0;
        auto batch = static_cast<std::uint16_t>(facets * kMeshBatches +
                                                static_cast<int>(m.mesh) * kMeshDetailLevels + detail);
        order.push_back({depth, i, batch, opaque});
        opaqueCount += opaque;
    }
    // Transparent instances ignore the batch, as blending needs strict far to near order; opaque
    // ones put the batch first to get long runs.
    std::sort(order.begin(), order.end(), [](const Sorted& a, const Sorted& b) {
        if (a.opaque != b.opaque) return a.opaque;
        if (!a.opaque) return a.depth > b.depth;
        return a.batch != b.batch ? a.batch < b.batch : a.depth < b.depth;
    });
    stats.opaqueInstances = static_cast<int>(opaqueCount);
    stats.transparentInstances = static_cast<int>(order.size() - opaqueCount);
    stats.culledInstances = culled;
    runs.clear();
    // `runs` is cleared before this return, so drawMeshPass finds nothing left to draw.
    if (order.empty()) return;

    // Runs of neighbours sharing a mesh: one draw each.
    for (std::size_t i = 0; i < order.size();) {
        std::size_t j = i;
        // Comparing `opaque` as well splits a run where the two groups meet. Opaque batches 4, 4,
        // 7 followed by a transparent 7 give three runs: two instances of 4, then 7 twice with one
        // instance each.
        while (j < order.size() && order[j].batch == order[i].batch && order[j].opaque == order[i].opaque)
            ++j;
        runs.push_back({order[i].batch, i, j - i});
        i = j;
    }
    packInstances(list);
}

// Called twice a frame, opaque first: that call sets the frame's uniforms, even when the only runs
// are transparent, and the second call relies on them.
void Renderer::Impl::drawMeshPass(const DrawList& list, const Mat4& viewProj, bool opaque) {
    if (runs.empty()) return;
    if (opaque) {
        meshUniforms(mesh, list, viewProj);
        // The liquid program still holds last frame's camera and light. Its uniforms are set when
        // a run first needs it, so frames without surfaces skip the work.
        liquidSet = false;
    } else {
        gl::UseProgram(mesh.prog);
    }
    gl::Enable(GL_DEPTH_TEST);
    gl::Enable(GL_CULL_FACE);
    if (opaque) {
        gl::Disable(GL_BLEND);
        gl::DepthMask(GL_TRUE);
    } else {
        gl::Enable(GL_BLEND);
        // The source factor is one, so the shaders must output colour already multiplied by alpha.
        gl::BlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        // Transparent pixels test depth but do not write it, or they would hide transparent things
        // drawn later.
        gl::DepthMask(GL_FALSE);
    }
    // Surfaces are never faceted and have one detail level.
    constexpr int kSurfaceBatch = static_cast<int>(MeshKind::Surface) * kMeshDetailLevels;
    GLuint current = mesh.prog;
    for (const Run& run : runs) {
        if (order[run.first].opaque != opaque) continue;
        GLuint want = run.batch == kSurfaceBatch ? liquid.prog : mesh.prog;
        // Programs are switched only when the run needs the other one. meshUniforms binds the
        // program itself, hence no UseProgram in the first branch.
        if (want != current) {
            if (want == liquid.prog && !liquidSet) {
                meshUniforms(liquid, list, viewProj);
                liquidSet = true;
            } else {
                gl::UseProgram(want);
            }
            current = want;
        }
        const GpuMesh& gm = meshes[run.batch];
        gl::BindVertexArray(gm.vao);
        // Each run points the attributes at its own first instance in the shared buffer.
        instanceAttribs(meshInstances, 2, 6, 4, kMeshFloats, run.first * kMeshFloats * sizeof(float));
        gl::DrawElementsInstanced(GL_TRIANGLES, gm.count, GL_UNSIGNED_SHORT, nullptr,
                                  static_cast<GLsizei>(run.count));
        ++stats.drawCalls;
        stats.triangles += gm.count / 3 * static_cast<int>(run.count);
    }
    // Left off for sky, particles and UI, which do not set culling themselves.
    gl::Disable(GL_CULL_FACE);
}

// Culls, sorts and uploads the particles, then draws them as points in one call, one vertex each.
// They come after the meshes, so opaque ones hide them through the depth test.
void Renderer::Impl::drawParticles(const DrawList& list, const Mat4& viewProj, float aspect, int height) {
    stats.particles = 0;
    if (list.particles.empty()) return;
    const ViewVolume view(list.camera, aspect, height);
    sortedParticles.clear();
    for (std::size_t i = 0; i < list.particles.size(); ++i) {
        const Particle& p = list.particles[i];
        float depth = 0;
        // A size of 2 is tested as a sphere of radius 1.42, enough to hold a square of side 2 at
        // any rotation.
        if (p.color.a <= 0 || p.size <= 0 || !view.sees(p.position, p.size * 0.71f, depth)) continue;
        // The sort looks at the high half alone, and the low half carries the index back to the
        // particle, so the list must stay below 2^32 entries.
        sortedParticles.push_back(std::uint64_t{farFirstKey(depth)} << 32 | i);
    }
    // Far to near; additive ones add the same wherever they fall in the order.
    radixSortHigh(sortedParticles, sortScratch);
    stats.particles = static_cast<int>(sortedParticles.size());
    if (stats.particles == 0) return;

    data.resize(sortedParticles.size() * kParticleFloats);
    float* out = data.data();
    for (std::uint64_t item : sortedParticles) {
        const Particle* p = &list.particles[item & 0xFFFFFFFFu];
        // Shape and blend mode share one float: shape 1 drawn additively is 3. This can be told
        // apart only while shape values stay below 2.
        const float kind = static_cast<float>(p->shape) + (p->blend == ParticleBlend::Additive ? 2.0f : 0.0f);
        const float v[kParticleFloats] = {p->position.x, p->position.y, p->position.z, p->size,
                                          p->color.r,    p->color.g,    p->color.b,    p->color.a,
                                          p->rotation,   kind};
        std::memcpy(out, v, sizeof v);
        out += kParticleFloats;
    }
    upload(GL_ARRAY_BUFFER, particleInstances, data.data(), data.size() * sizeof(float), particleCap,
           software);

    gl::UseProgram(particleProg);
    uniform(particleViewProj, viewProj);
    gl::Uniform1f(particlePixels, view.pixelsPerUnit);
    gl::Uniform1f(particleMaxPoint, maxPointSize);
    gl::BindVertexArray(particleVao);
    gl::Enable(GL_DEPTH_TEST);
    gl::DepthMask(GL_FALSE);
    gl::Enable(GL_BLEND);
    // With these factors a fragment of alpha 0 simply adds its colour and one of alpha 1 replaces
    // what is there, so both blend modes fit in one sorted draw.
    gl::BlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    gl::DrawArrays(GL_POINTS, 0, stats.particles);
    ++stats.drawCalls;
}

namespace {

// One mipmap step: each pixel the alpha-weighted mean of up to 2x2 below it,
// so transparent edges do not darken the colours next to them.
void halve(const std::vector<std::uint8_t>& src, int w, int h, std::vector<std::uint8_t>& dst, int nw,
           int nh) {
    dst.resize(static_cast<std::size_t>(nw) * nh * 4);
    for (int y = 0; y < nh; ++y)
        for (int x = 0; x < nw; ++x) {
            unsigned sum[4] = {0, 0, 0, 0}, n = 0;
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx) {
                    // Past the edge the last row or column is read again, so a picture one pixel
                    // wide or high still gets four samples, and `n` ends at 4.
                    int sx = std::min(x * 2 + dx, w - 1), sy = std::min(y * 2 + dy, h - 1);
                    const std::uint8_t* p = &src[(static_cast<std::size_t>(sy) * w + sx) * 4];
                    for (int c = 0; c < 3; ++c)
                        sum[c] += p[c] * p[3];
                    sum[3] += p[3];
                    ++n;
                }
            std::uint8_t* q = &dst[(static_cast<std::size_t>(y) * nw + x) * 4];
            // Colours are divided by the summed alpha, not by four. One opaque pixel with red 200
            // beside three clear ones gives 200 * 255 / 255 = 200 with alpha 255 / 4 = 63. If the
            // four are wholly clear the colour is 0, which avoids dividing by zero.
            for (int c = 0; c < 3; ++c)
                q[c] = static_cast<std::uint8_t>(sum[3] ? sum[c] / sum[3] : 0);
            q[3] = static_cast<std::uint8_t>(sum[3] / n);
        }
}

} // namespace

// Returns the GL texture for a picture, uploading on first sight and again when its version
// changes. `minified` counts only at the first upload; a later call with the same version returns
// the texture as it was made.
GLuint Renderer::Impl::pictureTexture(const Picture& pic, bool minified) {
    if (!pic || pic->width <= 0 || pic->height <= 0) return white;
    auto it = pictures.find(pic.get());
    if (it != pictures.end() && it->second.owner.lock() != pic) {
        // Same address, new picture: the old one is gone.
        gl::DeleteTextures(1, &it->second.texture);
        pictures.erase(it);
        it = pictures.end();
    }
    if (it != pictures.end() && it->second.version == pic->version) return it->second.texture;
    // With too few bytes for its size, TexImage2D would read past the end of the vector. The
    // previous texture is shown instead, or white if there is none.
    const bool whole = pic->rgba.size() >= static_cast<std::size_t>(pic->width) * pic->height * 4;
    if (!whole) return it != pictures.end() ? it->second.texture : white;
    if (it != pictures.end()) {
        // Pixels changed in place (a video): the same texture, one level, no mipmaps.
        gl::BindTexture(GL_TEXTURE_2D, it->second.texture);
        gl::PixelStorei(GL_UNPACK_ALIGNMENT, 1);
        gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, pic->width, pic->height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                       pic->rgba.data());
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        // Smaller levels from the first upload may still be there and would show the old pixels,
        // so sampling is held to level 0.
        gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        it->second.version = pic->version;
        ++stats.textureUploads;
        return it->second.texture;
    }
    GLuint tex = 0;
    gl::GenTextures(1, &tex);
    gl::BindTexture(GL_TEXTURE_2D, tex);
    gl::PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl::TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, pic->width, pic->height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                   pic->rgba.data());
    // Mipmaps only for a picture first drawn well below its size (an icon
    // scaled down, a pop-in from small): one drawn about 1:1, as creatives
    // and panels are, needs none, and they cost the driver a third more.
    // Smaller levels made here: a software rasteriser's own mipmapping first
    // builds a blit pipeline, which costs more than the first frame itself.
    int w = pic->width, h = pic->height, level = 0;
    std::vector<std::uint8_t> prev, next;
    // Halves until 1x1, as a full chain does: 5x3 goes to 2x1 and then 1x1, ending at level 2.
    // Without `minified` the loop is skipped and `level` stays 0.
    while (minified && (w > 1 || h > 1)) {
        int nw = std::max(w / 2, 1), nh = std::max(h / 2, 1);
        halve(level == 0 ? pic->rgba : prev, w, h, next, nw, nh);
        gl::TexImage2D(GL_TEXTURE_2D, ++level, GL_RGBA8, nw, nh, 0, GL_RGBA, GL_UNSIGNED_BYTE, next.data());
        // The level just made becomes the source of the next; the first step reads the picture
        // itself.
        prev.swap(next);
        w = nw;
        h = nh;
    }
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minified ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    // Must name the last level really uploaded, or GL would treat the texture as incomplete.
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, level);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    gl::TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    pictures.emplace(pic.get(), PictureTexture{pic, tex, pic->version});
    ++stats.textureUploads;
    // Comes after the upload and the smaller levels, since both read pic->rgba.
    releasePixels(pic);
    return tex;
}

// Deletes textures whose picture no longer exists. Without it, an entry whose address is not used
// again would stay until shutdown. erase returns the next entry, so the loop steps on only when it
// keeps one.
void Renderer::Impl::purgePictures() {
    for (auto it = pictures.begin(); it != pictures.end();) {
        if (it->second.owner.expired()) {
            gl::DeleteTextures(1, &it->second.texture);
            it = pictures.erase(it);
        } else {
            ++it;
        }
    }
}

namespace {

// std::clamp would let a NaN through; as 0 it makes drawUi skip the image.
float clampFill(float amount) {
    return std::isnan(amount) ? 0.0f : std::clamp(amount, 0.0f, 1.0f);
}

// Whether the image shows its picture (or its part of it) well below its size.
bool shownSmaller(const UiImage& img) {
    // `picture` must not be null here; drawUi checks it first. The uv range may run backwards,
    // hence abs. Half of a 256 wide picture counts as 128 pixels, so a quad narrower than 96 is
    // well below its size.
    const float w = static_cast<float>(img.picture->width) * std::abs(img.uvMax.x - img.uvMin.x),
                h = static_cast<float>(img.picture->height) * std::abs(img.uvMax.y - img.uvMin.y);
    return img.rect.w < 0.75f * w || img.rect.h < 0.75f * h;
}

// Appends one quad's kUiFloats in the order the attributes read them. Text passes no image and
// gets the whole texture and a full fill amount.
void pushUi(std::vector<float>& out, Rect r, Color c, const UiImage* img) {
    if (img)
        out.insert(out.end(), {r.x, r.y, r.w, r.h, img->uvMin.x, img->uvMin.y, img->uvMax.x, img->uvMax.y});
    else
        out.insert(out.end(), {r.x, r.y, r.w, r.h, 0, 0, 1, 1});
    pushColor(out, c);
    if (img)
        out.insert(out.end(), {static_cast<float>(img->fill), clampFill(img->fillAmount),
                               static_cast<float>(img->origin), img->clockwise ? 1.0f : 0.0f});
    else
        out.insert(out.end(), {0, 1, 0, 0});
}

} // namespace

// Turns the UI list into quads, then draws them in list order. Only neighbours are merged, since
// reordering would change which element lies on top. pushUi and draws.push_back go in pairs, so
// draw i and quad i are the same thing.
void Renderer::Impl::drawUi(const DrawList& list, int width, int height) {
    stats.uiElements = 0;
    if (list.ui.empty()) return;
    // Each quad with the texture and program it needs; consecutive quads
    // sharing both are one draw.
    data.clear();
    std::vector<UiDraw>& draws = uiDraws;
    draws.clear();
    for (const UiElement& el : list.ui) {
        if (const auto* img = std::get_if<UiImage>(&el)) {
            if (img->color.a <= 0 || img->rect.w <= 0 || img->rect.h <= 0) continue;
            if (img->fill != FillMethod::None && clampFill(img->fillAmount) <= 0) continue;
            pushUi(data, img->rect, img->color, img);
            const bool minified = img->picture && shownSmaller(*img);
            draws.push_back({pictureTexture(img->picture, minified), img->fill == FillMethod::Radial});
            continue;
        }
        const auto& txt = std::get<UiText>(el);
        if (txt.color.a <= 0 || txt.text.empty()) continue;
        int px = static_cast<int>(std::lround(txt.fontSize));
        const TextTexture* t =
            textFor(txt.font).get(txt.text, px, txt.wrap ? static_cast<int>(txt.rect.w) : 0, txt.halign);
        if (!t) continue;
        float x = txt.rect.x, y = txt.rect.y, w = static_cast<float>(t->width),
              h = static_cast<float>(t->height);
        // A text 50 wide in a box at x = 100 that is 200 wide starts at 175 when centred and at
        // 250 when right aligned; left needs no change. The sum can go below the box's edge for
        // text wider than the box.
        if (txt.halign == HAlign::Center) x += (txt.rect.w - w) * 0.5f;
        if (txt.halign == HAlign::Right) x += txt.rect.w - w;
        if (txt.valign == VAlign::Middle) y += (txt.rect.h - h) * 0.5f;
        if (txt.valign == VAlign::Bottom) y += txt.rect.h - h;
        // Whole pixels keep glyphs crisp.
        x = std::round(x);
        y = std::round(y);
        // The shadow is pushed before its text so that it lies underneath, and its alpha follows
        // the text's, so both fade out together.
        if (txt.shadow.a > 0) {
            Color s = txt.shadow;
            s.a *= txt.color.a;
            pushUi(data, {x + txt.shadowOffset.x, y + txt.shadowOffset.y, w, h}, s, nullptr);
            draws.push_back({t->texture, false});
        }
        pushUi(data, {x, y, w, h}, txt.color, nullptr);
        draws.push_back({t->texture, false});
    }
    // Counts quads, so a text with a shadow counts twice.
    stats.uiElements = static_cast<int>(draws.size());
    if (draws.empty()) return;
    upload(GL_ARRAY_BUFFER, uiInstances, data.data(), data.size() * sizeof(float), uiCap, software);

    // Uniforms stay with their program: the size is set again only when it changes.
    if (width != uiWidth || height != uiHeight) {
        for (std::size_t i = 0; i < uiProg.size(); ++i) {
            gl::UseProgram(uiProg[i]);
            gl::Uniform2f(uiScreen[i], static_cast<float>(width), static_cast<float>(height));
        }
        uiWidth = width;
        uiHeight = height;
    }
    // UI lies over the scene by draw order alone. Depth writes stay off after this, which is why
    // render turns them on before clearing.
    gl::Disable(GL_DEPTH_TEST);
    gl::DepthMask(GL_FALSE);
    gl::Enable(GL_BLEND);
    gl::BlendFuncSeparate(GL_ONE, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    gl::ActiveTexture(GL_TEXTURE0);
    gl::BindVertexArray(uiVao);
    int current = -1; // which of uiProg is in use: not known yet
    for (std::size_t i = 0; i < draws.size();) {
        std::size_t j = i;
        // Starts a new draw wherever texture or program changes: quads using A, A, B, A become
        // three draws.
        while (j < draws.size() && draws[j] == draws[i])
            ++j;
        if (const int want = draws[i].radial ? 1 : 0; want != current) {
            current = want;
            gl::UseProgram(uiProg[static_cast<std::size_t>(want)]);
        }
        gl::BindTexture(GL_TEXTURE_2D, draws[i].texture);
        instanceAttribs(uiInstances, 1, 4, 4, kUiFloats, i * kUiFloats * sizeof(float));
        gl::DrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(j - i));
        ++stats.drawCalls;
        i = j;
    }
}

Renderer::Renderer() : impl_(std::make_unique<Impl>()) {}
Renderer::~Renderer() {
    shutdown();
}

// Shuts down first, so a second call does not leak the objects of the first. `error` may be null;
// the reason is logged either way.
bool Renderer::init(bool gles, std::string* error) {
    shutdown();
    std::string why;
    if (impl_->init(gles, why)) return true;
    if (error) *error = why;
    log::error("Renderer could not start: " + why);
    return false;
}

// Without a successful init this makes no GL calls, so the destructor can run with no context, and
// calling it twice does nothing the second time.
void Renderer::shutdown() {
    if (impl_->ready) impl_->shutdown();
}
bool Renderer::ready() const {
    return impl_->ready;
}
const FrameStats& Renderer::stats() const {
    return impl_->stats;
}
TextCache& Renderer::text() {
    return impl_->text;
}
// init links through this cache, so whatever a caller sets up on it has to be in place before
// init.
ShaderCache& Renderer::shaderCache() {
    return impl_->programCache;
}

// Draws one frame into the bound framebuffer. The returned reference points at a member that the
// next call resets, so copy it to keep the numbers.
const FrameStats& Renderer::render(const DrawList& list, int width, int height) {
    Impl& r = *impl_;
    r.stats = {};
    if (!r.ready || width <= 0 || height <= 0) return r.stats;
    float aspect = static_cast<float>(width) / static_cast<float>(height);
    Mat4 viewProj = projectionMatrix(list.camera, aspect) * viewMatrix(list.camera);

    gl::Viewport(0, 0, width, height);
    // Clearing depth obeys the depth mask, and drawUi left it off in the frame before.
    gl::DepthMask(GL_TRUE);
    const Color& c = list.camera.clear;
    gl::ClearColor(c.r, c.g, c.b, 1.0f);
    gl::Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Depth is cleared to 1, the far plane, and the sky is drawn there, so equal depths have to
    // pass.
    gl::DepthFunc(GL_LEQUAL);
    // The Z mirror in the view flips screen winding: outward faces arrive clockwise.
    gl::FrontFace(GL_CW);
    gl::CullFace(GL_BACK);

    // Sky after the opaque pass, at the far plane: it only fills what nothing covers.
    r.prepareMeshes(list, aspect, height);
    r.drawMeshPass(list, viewProj, true);
    r.drawSky(list, aspect);
    // A software rasteriser starts on what it has been handed while this
    // thread sets up the rest; tiled GPUs would pay for a mid-frame flush.
    if (r.software) gl::Flush();
    // Transparent meshes and particles follow the sky because they blend with what is already on
    // the screen. Particles come after the meshes and are not sorted among them.
    r.drawMeshPass(list, viewProj, false);
    r.drawParticles(list, viewProj, aspect, height);
    r.drawUi(list, width, height);
    gl::BindVertexArray(0);

    // The count is read before endFrame closes the cache's frame; the loop below does the same for
    // the other fonts.
    r.stats.textsRasterised = r.text.rasterisedThisFrame();
    r.text.endFrame();
    for (auto& [name, cache] : r.fonts) {
        r.stats.textsRasterised += cache->rasterisedThisFrame();
        cache->endFrame();
    }
    // Checking each picture on each frame would be wasted work, so unused textures may linger for
    // up to 120 frames.
    if (++r.frame % 120 == 0) r.purgePictures();
    return r.stats;
}

} // namespace eb
