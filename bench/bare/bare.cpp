// Hand-written on purpose: no engine code, only SDL2 for the window and GL
// 3.3 core calls. Its scene follows the sample frame's layout (the same
// camera path, mesh placements, particle volumes and HUD rectangles) so that
// both programs put the same work on the rasteriser.
#include "bench/bare/bare.hpp"

#ifdef __EMSCRIPTEN__
// In the browser: WebGL 2 on the page's canvas, the same calls as GLES 3.0.
#include <GLES3/gl3.h>
#include <emscripten/html5.h>
#else
// glcorearb.h declares its functions only when this is set before the include. Without it the gl
// calls below would have no prototypes.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>
#include <SDL.h>
#endif
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace bare {

namespace {

constexpr float kPi = 3.14159265f;
// The scene moves by this fixed step, whatever time really passed, so the work depends on frame
// numbers and not on the machine's speed.
constexpr float kDt = 1.0f / 60.0f;

struct V3 {
    float x, y, z;
};
V3 operator+(V3 a, V3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
V3 operator*(V3 a, float s) {
    return {a.x * s, a.y * s, a.z * s};
}

// Column-major, as GL takes it.
struct M4 {
    // A default M4 is the identity. Code that fills in a few cells relies on the others already
    // being right, and the projection in frame() has to clear them first.
    std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    // Takes row, then column: at(1, 3), the y translation, is element 13 of the array.
    float& at(int r, int c) { return m[static_cast<std::size_t>(c * 4 + r)]; }
    float at(int r, int c) const { return m[static_cast<std::size_t>(c * 4 + r)]; }
};
// The product applies b first and a second, so view and projection are written proj * view.
M4 operator*(const M4& a, const M4& b) {
    M4 r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float s = 0;
            for (int k = 0; k < 4; ++k)
                s += a.at(i, k) * b.at(k, j);
            r.at(i, j) = s;
        }
    return r;
}

// Degrees; Z first, then X, then Y.
M4 rotation(V3 deg) {
    // Rotation about axis a (0 X, 1 Y, 2 Z). The other two axes are taken in cyclic order, which
    // keeps the sign of the sines consistent: for a = 1, i is 2 and j is 0, so +90 degrees about Y
    // turns +Z into +X.
    auto axis = [](int a, float d) {
        M4 r;
        float c = std::cos(d * kPi / 180), s = std::sin(d * kPi / 180);
        int i = (a + 1) % 3, j = (a + 2) % 3;
        r.at(i, i) = c;
        r.at(i, j) = -s;
        r.at(j, i) = s;
        r.at(j, j) = c;
        return r;
    };
    return axis(1, deg.y) * axis(0, deg.x) * axis(2, deg.z);
}

// Scales first, then rotates, then translates. Multiplying column c by one scale factor equals
// rotation * scale without a second matrix product, and column 3 then holds the position that the
// culling in frame() reads back as the sphere's centre.
M4 trs(V3 p, V3 s = {1, 1, 1}, V3 euler = {0, 0, 0}) {
    M4 r = rotation(euler);
    for (int c = 0; c < 3; ++c)
        for (int row = 0; row < 3; ++row)
            r.at(row, c) *= c == 0 ? s.x : c == 1 ? s.y : s.z;
    r.at(0, 3) = p.x;
    r.at(1, 3) = p.y;
    r.at(2, 3) = p.z;
    return r;
}

// ---- geometry ---------------------------------------------------------------

enum Kind { Box, Sphere, Cylinder, Capsule, Plane, Cone, Torus, KindCount };

// Six floats per vertex, so vertices.size() / 6 is the index of the next vertex. Indices are 16
// bits, which limits a mesh to 65536 vertices; the finest sphere here has 33 * 17 = 561.
struct Geometry {
    std::vector<float> vertices; // position, normal
    std::vector<std::uint16_t> indices;
    void vertex(V3 p, V3 n) { vertices.insert(vertices.end(), {p.x, p.y, p.z, n.x, n.y, n.z}); }
};

// A profile (radius, height, normal radius, normal height) turned around Y;
// both windings are emitted for caps so that culling keeps the outside.
void lathe(Geometry& g, const std::vector<std::array<float, 4>>& profile, int segments) {
    // Taken before any vertex is added, so several calls can append to one Geometry, as the
    // cylinder's wall and two caps do.
    auto base = static_cast<std::uint16_t>(g.vertices.size() / 6);
    auto rows = static_cast<int>(profile.size());
    // Runs one past the last segment: the first column of vertices is repeated at the full turn,
    // so 32 segments give 33 columns and the index code needs no wrap-around.
    for (int s = 0; s <= segments; ++s) {
        float a = 2 * kPi * static_cast<float>(s) / static_cast<float>(segments), c = std::cos(a),
              sn = std::sin(a);
        for (const auto& p : profile)
            g.vertex({p[0] * c, p[1], p[0] * sn}, {p[2] * c, p[3], p[2] * sn});
    }
    for (int s = 0; s < segments; ++s)
        for (int i = 0; i + 1 < rows; ++i) {
            // Vertices were stored column by column, each column holding one copy of the profile,
            // hence seg * rows + row.
            auto v = [&](int seg, int row) { return static_cast<std::uint16_t>(base + seg * rows + row); };
            // A ring of radius 0 (a pole, a cap's centre) collapses one of the two.
            if (profile[static_cast<std::size_t>(i)][0] > 0)
                g.indices.insert(g.indices.end(), {v(s, i), v(s + 1, i + 1), v(s + 1, i)});
            // Seen from outside, both triangles run counter-clockwise as long as the profile goes
            // upward along an outer wall. Reversing a profile's order would turn its surface
            // inside out and have it culled.
            if (profile[static_cast<std::size_t>(i) + 1][0] > 0)
                g.indices.insert(g.indices.end(), {v(s, i), v(s, i + 1), v(s + 1, i + 1)});
        }
}

// Part of a circle of radius 0.5 around height cy, as a lathe profile. Angle 0 is the bottom, pi /
// 2 the equator and pi the top, so rising angles give the upward order lathe() needs. It returns
// steps + 1 points.
std::vector<std::array<float, 4>> arc(float cy, float a0, float a1, int steps) {
    std::vector<std::array<float, 4>> pts;
    for (int i = 0; i <= steps; ++i) {
        float a = a0 + (a1 - a0) * static_cast<float>(i) / static_cast<float>(steps);
        pts.push_back({0.5f * std::sin(a), cy - 0.5f * std::cos(a), std::sin(a), -std::cos(a)});
    }
    return pts;
}

// Three detail levels for curved kinds, picked per instance by its size on
// screen, as the game does; flat kinds have one.
constexpr int kDetails = 3;
// Indexed by detail, 0 being the finest. A sphere has 32 segments by 16 rings, then 16 by 8, then
// 10 by 6. Ring counts must stay even, as the capsule gives half of them to each end.
constexpr int kSegments[kDetails] = {32, 16, 10}, kRings[kDetails] = {16, 8, 6};
// Bounding sphere radius of each kind at unit scale.
constexpr float kRadius[KindCount] = {0.8661f, 0.5f, 1.1181f, 1.0f, 0.7072f, 0.7072f, 0.65f};

// Makes one kind at unit scale around the origin. The sizes here and kRadius have to change
// together, or culling would drop meshes still partly in view. Box and Plane ignore the detail.
Geometry build(Kind kind, int detail) {
    const int seg = kSegments[detail], rings = kRings[detail];
    Geometry g;
    switch (kind) {
    case Box:
        for (int a = 0; a < 3; ++a)
            for (float sign : {1.0f, -1.0f}) {
                // One face per pass: n is its normal, u and v span it. Each face has its own four
                // vertices, 24 in all, because a corner shared by three faces would need three
                // normals.
                float n[3] = {0, 0, 0}, u[3] = {0, 0, 0}, v[3] = {0, 0, 0};
                n[a] = sign;
                u[(a + 1) % 3] = 1;
                // Flipping v along with the normal keeps u x v pointing along n, so opposite faces
                // both wind counter-clockwise from outside.
                v[(a + 2) % 3] = sign;
                auto base = static_cast<std::uint16_t>(g.vertices.size() / 6);
                for (auto [su, sv] : {std::pair{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}})
                    g.vertex({(n[0] + u[0] * su + v[0] * sv) * 0.5f, (n[1] + u[1] * su + v[1] * sv) * 0.5f,
                              (n[2] + u[2] * su + v[2] * sv) * 0.5f},
                             {n[0], n[1], n[2]});
                g.indices.insert(g.indices.end(), {base, static_cast<std::uint16_t>(base + 1),
                                                   static_cast<std::uint16_t>(base + 2), base,
                                                   static_cast<std::uint16_t>(base + 2),
                                                   static_cast<std::uint16_t>(base + 3)});
            }
        break;
    case Sphere:
        lathe(g, arc(0, 0, kPi, rings), seg);
        break;
    case Cylinder:
        // The wall runs from -1 to 1, so at unit scale a cylinder is 2 high and 1 wide. The caps
        // repeat the rim with vertical normals to keep the edge sharp.
        lathe(g, {{0.5f, -1, 1, 0}, {0.5f, 1, 1, 0}}, seg);
        lathe(g, {{0.5f, 1, 0, 1}, {0, 1, 0, 1}}, seg);
        lathe(g, {{0, -1, 0, -1}, {0.5f, -1, 0, -1}}, seg);
        break;
    case Capsule: {
        // Lower half circle around -0.5, upper one around 0.5. Both meet the wall at radius 0.5,
        // so joining the lists makes the straight side out of the gap between them, and the total
        // height is 2.
        auto pts = arc(-0.5f, 0, kPi / 2, rings / 2), top = arc(0.5f, kPi / 2, kPi, rings / 2);
        pts.insert(pts.end(), top.begin(), top.end());
        lathe(g, pts, seg);
        break;
    }
    case Plane:
        for (auto [x, z] : {std::pair{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}})
            g.vertex({x, 0, z}, {0, 1, 0});
        // The order 0, 2, 1 makes the face point up; from below, the plane is culled.
        g.indices = {0, 2, 1, 0, 3, 2};
        break;
    case Cone:
        // The slope normal is (1, 0.5) scaled to length 1: the radius falls by 0.5 over a height
        // of 1, giving 0.894 and 0.447.
        lathe(g, {{0.5f, -0.5f, 0.894f, 0.447f}, {0, 0.5f, 0.894f, 0.447f}}, seg);
        lathe(g, {{0, -0.5f, 0, -1}, {0.5f, -0.5f, 0, -1}}, seg);
        break;
    case Torus: {
        std::vector<std::array<float, 4>> ring;
        // The ring closes by repeating its first point at the full turn. Its radius stays between
        // 0.35 and 0.65, never 0, so lathe() emits both triangles everywhere.
        for (int i = 0; i <= rings; ++i) {
            float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(rings);
            ring.push_back({0.5f + 0.15f * std::cos(a), 0.15f * std::sin(a), std::cos(a), std::sin(a)});
        }
        lathe(g, ring, seg);
        break;
    }
    case KindCount:
        break;
    }
    return g;
}

// ---- shaders ----------------------------------------------------------------

const char* const kMeshVs = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in mat4 iModel;
layout(location = 6) in vec4 iColor;
uniform mat4 uViewProj;
uniform vec3 uEye;
uniform vec3 uForward;
uniform vec3 uToLight;
out vec3 vColor;
out float vFog;
flat out float vAlpha;
void main() {
    vAlpha = iColor.a;
    vec4 world = iModel * vec4(aPos, 1.0);
    vec3 n = normalize(mat3(iModel) * aNormal);
    float light = clamp((dot(n, uToLight) + 0.25) / 1.25, 0.0, 1.0);
    vec3 ambient = mix(vec3(0.1, 0.08, 0.07), vec3(0.3, 0.38, 0.56), n.y * 0.5 + 0.5);
    vColor = iColor.rgb * iColor.rgb * (ambient + light);
    vFog = dot(world.xyz - uEye, uForward); // view depth: exact when interpolated
    gl_Position = uViewProj * world;
}
)";
// Fog starts at depth 25 and is complete at 140; depth 82.5 gives one half. The vertex shader
// squared the instance colour to light it in roughly linear space, and the square root here undoes
// that. Colour is multiplied by alpha to suit the GL_ONE blend factor in frame().
const char* const kMeshFs = R"(#version 330 core
in vec3 vColor;
in float vFog;
flat in float vAlpha;
out vec4 fragColor;
void main() {
    float fog = clamp((vFog - 25.0) / 115.0, 0.0, 1.0);
    fragColor = vec4(sqrt(mix(clamp(vColor, 0.0, 1.0), vec3(0.96, 0.74, 0.61), fog)) * vAlpha, vAlpha);
}
)";
// One triangle with corners (-1, -1), (3, -1) and (-1, 3) covers the whole screen with no vertex
// buffer. With z equal to w its depth is exactly 1, the cleared value, so it needs GL_LEQUAL to
// pass.
const char* const kSkyVs = R"(#version 330 core
out float vY;
void main() {
    vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
    vY = p.y;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";
// From vY 0.1 downward the colour is the one frame() clears to; above that it blends towards blue.
const char* const kSkyFs = R"(#version 330 core
in float vY;
out vec4 fragColor;
void main() {
    fragColor = vec4(mix(vec3(1.0, 0.86, 0.74), vec3(0.33, 0.55, 0.92), smoothstep(0.1, 1.0, vY)), 1.0);
}
)";
// Premultiplied output: additive particles carry alpha 0, so both kinds share one draw.
const char* const kPointVs = R"(#version 330 core
layout(location = 0) in vec4 aPosSize;
layout(location = 1) in vec4 aColor;
uniform mat4 uViewProj;
uniform float uPixelsPerUnit;
out vec4 vColor;
flat out float vKeep; // 0 for additive
void main() {
    gl_Position = uViewProj * vec4(aPosSize.xyz, 1.0);
    gl_PointSize = abs(aPosSize.w) * uPixelsPerUnit / max(gl_Position.w, 0.1);
    vColor = aColor;
    vKeep = aPosSize.w < 0.0 ? 0.0 : 1.0;
}
)";
// Cuts the square point to a disc and fades it with the squared distance from the centre: halfway
// to the rim r2 is 0.25 and three quarters of the alpha remain. With vKeep 0 the output alpha is
// 0, so blending leaves the background at full strength and adds to it.
const char* const kPointFs = R"(#version 330 core
in vec4 vColor;
flat in float vKeep;
out vec4 fragColor;
void main() {
    vec2 d = gl_PointCoord * 2.0 - 1.0;
    float r2 = dot(d, d);
    if (r2 >= 1.0) discard;
    float a = vColor.a * (1.0 - r2);
    fragColor = vec4(vColor.rgb * a, a * vKeep);
}
)";
// Each instance is one rectangle in pixels from the top left corner, and the vertex number picks
// its corner in strip order. The y axis is flipped for clip space, so vUv.y is 0 at the top,
// matching textures whose first row is the top one.
const char* const kHudVs = R"(#version 330 core
layout(location = 0) in vec4 aRect;
layout(location = 1) in vec4 aColor;
layout(location = 2) in vec2 aFill; // 0 none, 1 horizontal, 2 vertical, 3 radial; amount
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
flat out vec2 vFill;
void main() {
    vec2 c = vec2(gl_VertexID == 1 || gl_VertexID == 3 ? 1.0 : 0.0, gl_VertexID >= 2 ? 1.0 : 0.0);
    vec2 p = aRect.xy + c * aRect.zw;
    vUv = c;
    vColor = aColor;
    vFill = aFill;
    gl_Position = vec4(p.x / uScreen.x * 2.0 - 1.0, 1.0 - p.y / uScreen.y * 2.0, 0.0, 1.0);
}
)";
// The fill kinds discard what lies past the amount: horizontal keeps the left part, vertical the
// bottom part, and radial turns clockwise from the top, so 0.7 keeps 252 degrees. The kind is a
// flat, small whole number, which makes the exact comparisons valid.
const char* const kHudFs = R"(#version 330 core
in vec2 vUv;
in vec4 vColor;
flat in vec2 vFill;
uniform sampler2D uTex;
out vec4 fragColor;
void main() {
    if (vFill.x == 1.0 && vUv.x > vFill.y) discard;
    if (vFill.x == 2.0 && 1.0 - vUv.y > vFill.y) discard;
    if (vFill.x == 3.0 && mod(atan(vUv.x - 0.5, 0.5 - vUv.y) + 6.2831853, 6.2831853) > vFill.y * 6.2831853) discard;
    vec4 c = texture(uTex, vUv) * vColor;
    fragColor = vec4(c.rgb * c.a, c.a);
}
)";

#ifdef __EMSCRIPTEN__
// One-channel textures: WebGL has no swizzle, so they are alpha textures, and
// the HUD takes its colour from the quad and its cover from the texture (the
// RGBA ones are a flat 230 grey, so the work is the same).
constexpr GLenum kOneChannel = GL_ALPHA, kOneChannelFormat = GL_ALPHA;
// Adapts a desktop shader to GLSL ES 3.00 by replacing text. A pattern that isn't found is left
// alone, so the second swap affects just the HUD's fragment shader. Editing that expression in
// kHudFs means editing it here too, or the one-channel textures would come out black.
std::string source(const char* text) {
    std::string s = text;
    auto swap = [&s](const std::string& from, const std::string& to) {
        if (auto at = s.find(from); at != std::string::npos) s.replace(at, from.size(), to);
    };
    // Replaced in place because #version has to be the first thing in the source. ES fragment
    // shaders have no default float precision, so one is declared.
    swap("#version 330 core", "#version 300 es\nprecision highp float;");
    swap("texture(uTex, vUv) * vColor", "vec4(vColor.rgb, vColor.a * texture(uTex, vUv).a)");
    return s;
}
#else
constexpr GLenum kOneChannel = GL_R8, kOneChannelFormat = GL_RED;
std::string source(const char* text) {
    return text;
}
#endif

// Compiles and links one pair of shaders, returning 0 when the link fails. A shader that does not
// compile leaves its log in error and is still attached; the link then fails, which is how the
// caller learns of it.
GLuint program(const char* vs, const char* fs, std::string& error) {
    GLuint p = glCreateProgram();
    for (auto [type, text] : {std::pair{GL_VERTEX_SHADER, vs}, {GL_FRAGMENT_SHADER, fs}}) {
        GLuint s = glCreateShader(type);
        const std::string code = source(text);
        const char* src = code.c_str();
        glShaderSource(s, 1, &src, nullptr);
        glCompileShader(s);
        GLint ok = 0;
        glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
        if (!ok) {
            char log[1024] = {};
            glGetShaderInfoLog(s, sizeof log, nullptr, log);
            error = log;
        }
        glAttachShader(p, s);
        // Only marks the shader for deletion: it lives on while attached to the program and goes
        // when the program does.
        glDeleteShader(s);
    }
    glLinkProgram(p);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    return ok ? p : 0;
}

// ---- the scene --------------------------------------------------------------

struct Instance {
    M4 model;
    std::array<float, 4> color;
    Kind kind;
    float radius; // bounding sphere, scaled
};

// The camera's frustum as side-plane half-angles, for culling spheres.
struct Frustum {
    // The axes must be unit length and at right angles, since sees() uses their dot products as
    // distances. frame() takes them from the columns of the camera's rotation.
    V3 eye, forward, right, up;
    float cosX, sinX, cosY, sinY, pixelsPerUnit;
    static float dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
    // False when the sphere is wholly outside; `depth` along the view.
    bool sees(V3 c, float radius, float& depth) const {
        // Compares the sphere's centre with each plane. The near and far limits, 0.1 and 500, are
        // those of the projection, and depth is written even when the result is false.
        V3 d{c.x - eye.x, c.y - eye.y, c.z - eye.z};
        depth = dot(d, forward);
        if (depth + radius < 0.1f || depth - radius > 500) return false;
        float x = std::abs(dot(d, right)), y = std::abs(dot(d, up));
        // x * cosX - depth * sinX is the distance of the centre outside the side plane; using the
        // absolute value tests left and right at once. With a half-angle of 30 degrees, a centre 7
        // up at depth 10 is 7 * 0.866 - 10 * 0.5 = 1.06 outside, so it is seen from radius 1.06
        // on.
        return x * cosX - depth * sinX <= radius && y * cosY - depth * sinY <= radius;
    }
};

// Origin and velocity stay as they were at birth; frame() computes the position from them and the
// age. The volume is an index into kVolumes, used to start the particle again when its life ends.
struct Particle {
    V3 origin, velocity;
    float age, life, size;
    std::array<float, 4> color;
    bool additive;
    std::size_t volume;
};

// A small, fixed random sequence, so every run draws the same.
struct Random {
    std::uint32_t s = 12345;
    // The top 24 bits of the state divided by 2^24, which a float holds exactly, so the result is
    // at least 0 and always below 1. The state wraps around at 32 bits by design.
    float next() {
        s = s * 1664525u + 1013904223u;
        return static_cast<float>(s >> 8) / 16777216.0f;
    }
    float in(float lo, float hi) { return lo + (hi - lo) * next(); }
};

// Emitter volumes, counts and sizes as in the sample frame: flames at the
// ball, fireworks, confetti, wind streaks and a burst.
struct Volume {
    // The pairs ending in 0 and 1 are the low and high ends of a random range. A particle starts
    // within centre plus or minus extent, and followsBall shifts the centre along x alone.
    int count;
    float life0, life1, size0, size1, speed;
    std::array<float, 4> color;
    bool additive, followsBall;
    V3 centre, extent;
};
// The counts add up to 4782 particles, all created in open() and reused from then on. Changing the
// order or a count shifts every later random number, and with it the picture.
const Volume kVolumes[] = {
    {392,
     0.3f,
     0.55f,
     0.55f,
     0.9f,
     1.2f,
     {1.0f, 0.55f, 0.2f, 0.6f},
     false,
     true,
     {0, 0.6f, 0},
     {0.6f, 0.8f, 0.6f}},
    {1675, 0.9f, 1.4f, 0.1f, 0.18f, 5, {1.0f, 0.9f, 0.5f, 1}, true, false, {58, 9, 0}, {5, 3, 2}},
    {1315, 2.0f, 3.5f, 0.12f, 0.2f, 4, {0.4f, 0.8f, 1.0f, 1}, false, false, {64, 2, 0}, {4, 3, 4}},
    {912, 1.0f, 1.8f, 0.04f, 0.08f, 1, {1, 1, 1, 0.45f}, false, true, {6, 2, 0}, {6, 3, 4}},
    {488, 0.4f, 0.9f, 0.2f, 0.45f, 6, {1.0f, 0.55f, 0.15f, 1}, true, false, {24, 1.5f, 1.6f}, {2, 2, 2}},
};

} // namespace

// Everything that lives as long as the context. The GL names in it mean nothing before open() has
// made the context current.
struct Program::Impl {
    Options options;
#ifdef __EMSCRIPTEN__
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = 0;
#else
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
#endif
    GLuint meshProg = 0, skyProg = 0, pointProg = 0, hudProg = 0;
    // Indexed by kind, then detail. The flat kinds fill all three slots with the same mesh, though
    // detailOf() picks slot 0 for them.
    std::array<std::array<GLuint, kDetails>, KindCount> vao{}, vbo{}, ibo{};
    std::array<std::array<GLsizei, kDetails>, KindCount> indexCount{};
    GLuint instanceBuffer = 0, pointVao = 0, pointBuffer = 0, hudVao = 0, hudBuffer = 0, emptyVao = 0;
    GLint meshViewProj = -1, meshEye = -1, meshForward = -1, meshToLight = -1, pointViewProj = -1,
          pointPixels = -1, hudScreen = -1;
    // Rebuilt each frame by buildMeshes(). The lists below point into this vector, so nothing may
    // be added to it between culling and the last mesh draw.
    std::vector<Instance> instances;
    // What the camera sees this frame: opaque ones by kind and detail, then
    // transparent ones far to near.
    std::array<std::array<std::vector<const Instance*>, kDetails>, KindCount> opaque;
    // View depth first, which is both the sort key and the input for picking the detail again when
    // drawing.
    std::vector<std::pair<float, const Instance*>> transparent;
    // Shared scratch space for instance data, particles and HUD quads in turn. Each use clears it,
    // fills it and uploads it before the next; keeping the vector saves allocating again every
    // frame.
    std::vector<float> streamed;
    std::vector<Particle> particles;
    Random random;
    struct Quad {
        // Ten packed floats, 40 bytes on the GPU, in the order of the HUD shader's attributes. The
        // texture is not uploaded; it decides where one draw ends and the next begins.
        float rect[4], color[4], fill[2];
        GLuint texture;
    };
    // Built once, in painting order: later quads cover earlier ones, as the HUD is drawn without a
    // depth test.
    std::vector<Quad> hud;
    GLuint white = 0, gem = 0, disc = 0, clock = 0;
    std::vector<GLuint> texts;
    int clockW = 0, clockH = 0;
    std::vector<std::uint8_t> clockPixels;

    ~Impl() {
#ifdef __EMSCRIPTEN__
        if (context) emscripten_webgl_destroy_context(context);
#else
        // The context goes before the window it was made for. Buffers, textures and programs are
        // not deleted one by one, since they go with the context.
        if (context) SDL_GL_DeleteContext(context);
        if (window) SDL_DestroyWindow(window);
        if (window) SDL_QuitSubSystem(SDL_INIT_VIDEO);
#endif
    }

    void buildMeshes(float t, float ballX, float ballY);
    void spawn(Particle& p, const Volume& v, float ballX);
    GLuint texture(int w, int h, bool rgba, int pattern);
    void text(float x, float y, int chars, float px, float shadowAlpha, GLuint* tex);
    void buildHud();
};

Program::Program() : impl_(new Impl) {}
Program::~Program() {
    delete impl_;
}

// Builds everything frame() needs, and must return true before frame() is called. The order
// matters: the context first, then programs and buffers, then particles and HUD textures.
bool Program::open(const Options& o, std::string& error) {
    Impl& r = *impl_;
    r.options = o;
#ifdef __EMSCRIPTEN__
    emscripten_set_canvas_element_size("#canvas", o.width, o.height);
    EmscriptenWebGLContextAttributes attrs;
    // Fills in the defaults, so it has to run before the fields are set one by one.
    emscripten_webgl_init_context_attributes(&attrs);
    attrs.majorVersion = 2;
    attrs.depth = true;
    attrs.antialias = false;
    r.context = emscripten_webgl_create_context("#canvas", &attrs);
    if (r.context <= 0 || emscripten_webgl_make_context_current(r.context) != EMSCRIPTEN_RESULT_SUCCESS) {
        error = "no WebGL 2 context on #canvas";
        return false;
    }
#else
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        error = SDL_GetError();
        return false;
    }
    // SDL reads these attributes when it creates the window and context, so they must be set
    // before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    r.window = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, o.width, o.height,
                                SDL_WINDOW_OPENGL);
    // A failed window leaves the context null as well, so the one check below catches both
    // failures.
    if (r.window) r.context = SDL_GL_CreateContext(r.window);
    if (!r.context) {
        error = SDL_GetError();
        return false;
    }
    // Applies to the current context, which SDL_GL_CreateContext has just made current. 1 waits
    // for the display's refresh, 0 does not wait.
    SDL_GL_SetSwapInterval(o.vsync ? 1 : 0);
#endif

    r.meshProg = program(kMeshVs, kMeshFs, error);
    r.skyProg = program(kSkyVs, kSkyFs, error);
    r.pointProg = program(kPointVs, kPointFs, error);
    r.hudProg = program(kHudVs, kHudFs, error);
    // Checked once all four have been tried; if several failed to compile, error holds the last
    // log.
    if (!r.meshProg || !r.skyProg || !r.pointProg || !r.hudProg) return false;
    r.meshViewProj = glGetUniformLocation(r.meshProg, "uViewProj");
    r.meshEye = glGetUniformLocation(r.meshProg, "uEye");
    r.meshForward = glGetUniformLocation(r.meshProg, "uForward");
    r.meshToLight = glGetUniformLocation(r.meshProg, "uToLight");
    r.pointViewProj = glGetUniformLocation(r.pointProg, "uViewProj");
    r.pointPixels = glGetUniformLocation(r.pointProg, "uPixelsPerUnit");
    // The HUD's sampler is never set: uniforms start at 0, which selects texture unit 0, the unit
    // active by default.
    r.hudScreen = glGetUniformLocation(r.hudProg, "uScreen");

    glGenBuffers(1, &r.instanceBuffer);
    for (int k = 0; k < KindCount; ++k)
        for (int d = 0; d < kDetails; ++d) {
            Geometry g = build(static_cast<Kind>(k), d);
            glGenVertexArrays(1, &r.vao[k][d]);
            glBindVertexArray(r.vao[k][d]);
            glGenBuffers(1, &r.vbo[k][d]);
            glBindBuffer(GL_ARRAY_BUFFER, r.vbo[k][d]);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(g.vertices.size() * 4), g.vertices.data(),
                         GL_STATIC_DRAW);
            glEnableVertexAttribArray(0);
            // Three floats of position and three of normal make a stride of 24 bytes, with the
            // normal at byte 12.
            glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 24, nullptr);
            glEnableVertexAttribArray(1);
            glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 24, reinterpret_cast<void*>(12));
            glGenBuffers(1, &r.ibo[k][d]);
            // The element buffer's binding is part of the vertex array, so it has to be bound
            // while that array is, and drawing needs no further bind.
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, r.ibo[k][d]);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(g.indices.size() * 2),
                         g.indices.data(), GL_STATIC_DRAW);
            r.indexCount[k][d] = static_cast<GLsizei>(g.indices.size());
            glBindBuffer(GL_ARRAY_BUFFER, r.instanceBuffer);
            // Locations 2 to 5 are the four columns of iModel and 6 is the colour. Divisor 1
            // advances them once per instance. Their pointers are not set here, because the offset
            // into the shared instance buffer differs for each draw.
            for (GLuint a = 2; a < 7; ++a) {
                glEnableVertexAttribArray(a);
                glVertexAttribDivisor(a, 1);
            }
        }
    glGenVertexArrays(1, &r.pointVao);
    glBindVertexArray(r.pointVao);
    glGenBuffers(1, &r.pointBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, r.pointBuffer);
    glEnableVertexAttribArray(0);
    // Position and size, then colour: 8 floats, 32 bytes. The points always start at offset 0 and
    // the buffer keeps its name when refilled, so setting this once is enough.
    glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, 32, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, 32, reinterpret_cast<void*>(16));
    glGenVertexArrays(1, &r.hudVao);
    glBindVertexArray(r.hudVao);
    glGenBuffers(1, &r.hudBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, r.hudBuffer);
    for (GLuint a = 0; a < 3; ++a) {
        glEnableVertexAttribArray(a);
        glVertexAttribDivisor(a, 1);
        // Rectangle at byte 0, colour at 16 and the two fill floats at 32. frame() sets these
        // again with an offset for each run of quads.
        glVertexAttribPointer(a, a == 2 ? 2 : 4, GL_FLOAT, GL_FALSE, 40, reinterpret_cast<void*>(a * 16));
    }
    // The core profile refuses to draw without a vertex array bound, even when the shader reads no
    // attributes, as the sky's does not.
    glGenVertexArrays(1, &r.emptyVao);
    glBindVertexArray(0);

    for (std::size_t v = 0; v < std::size(kVolumes); ++v)
        for (int i = 0; i < kVolumes[v].count; ++i) {
            Particle p{};
            p.volume = v;
            // 4 is the ball's x at frame 0.
            r.spawn(p, kVolumes[v], 4);
            // spawn() sets the age to 0, so this must follow it. Spread ages keep a volume from
            // being born, and dying, all at once.
            p.age = r.random.in(0, p.life); // already in flight
            r.particles.push_back(p);
        }
    r.buildHud();
    return true;
}

void Program::Impl::spawn(Particle& p, const Volume& v, float ballX) {
    V3 c = v.centre;
    if (v.followsBall) c.x += ballX;
    // Braces evaluate their elements from left to right, so the random numbers are drawn in a
    // fixed order. Moving these values into function arguments would leave that order to the
    // compiler.
    p.origin = {c.x + random.in(-1, 1) * v.extent.x, c.y + random.in(-1, 1) * v.extent.y,
                c.z + random.in(-1, 1) * v.extent.z};
    // The y range leans upward, from -0.3 to 1 times the speed.
    p.velocity = V3{random.in(-1, 1), random.in(-0.3f, 1), random.in(-1, 1)} * v.speed;
    p.age = 0;
    p.life = random.in(v.life0, v.life1);
    p.size = random.in(v.size0, v.size1);
    p.color = v.color;
    p.additive = v.additive;
}

void Program::Impl::buildMeshes(float t, float ballX, float ballY) {
    // Keeps the capacity, so after the first frame the 339 instances need no new memory.
    instances.clear();
    auto add = [&](Kind k, const M4& m, std::array<float, 4> c) {
        // The bounding radius grows with the longest of the three scaled axes, found as a column
        // length because rotation doesn't change it. A floor box of {4, 1, 6} gets 0.8661 * 6 =
        // 5.2: larger than needed, never too small.
        float scale = 0;
        for (int col = 0; col < 3; ++col)
            scale = std::max(scale, m.at(0, col) * m.at(0, col) + m.at(1, col) * m.at(1, col) +
                                        m.at(2, col) * m.at(2, col));
        instances.push_back({m, c, k, kRadius[k] * std::sqrt(scale)});
    };
    // 44 tiles, each 4 long and 4 apart, from x = -16 to 156, with their tops at y = 0. Odd
    // negative numbers give -1 for i % 2, which still counts as true, so the colours alternate
    // across zero.
    for (int i = -4; i < 40; ++i) {
        float x = static_cast<float>(i) * 4;
        add(Box, trs({x, -0.5f, 0}, {4, 1, 6}),
            i % 2 ? std::array{0.93f, 0.78f, 0.62f, 1.0f} : std::array{0.86f, 0.66f, 0.56f, 1.0f});
        for (float z : {-3.25f, 3.25f})
            add(Box, trs({x, -0.35f, z}, {4, 1.3f, 0.5f}), {0.55f, 0.42f, 0.62f, 1});
    }
    // Centred at x = 60 and 600 wide, it reaches from -240 to 360 and lies below the floor.
    add(Plane, trs({60, -1.5f, 0}, {600, 1, 600}), {0.36f, 0.72f, 0.78f, 1});
    for (int i = 0; i < 14; ++i)
        for (float z : {-5.5f, 5.5f}) {
            float x = static_cast<float>(i) * 11 + 6;
            add(Cylinder, trs({x, 1, z}, {0.7f, 1.6f, 0.7f}), {0.96f, 0.93f, 0.88f, 1});
            add(Sphere, trs({x, 3, z}, {1.1f, 1.1f, 1.1f}), {1.0f, 0.83f, 0.35f, 1});
        }
    for (int i = 0; i < 6; ++i) {
        // i % 3 - 1 cycles through -1, 0 and 1, putting neighbours on three different lanes.
        float x = 14 + static_cast<float>(i) * 7, z = static_cast<float>(i % 3 - 1) * 1.8f;
        add(Capsule, trs({x, 0.8f, z}, {0.8f, 0.4f, 0.8f}), {0.78f, 0.2f, 0.3f, 1});
        add(Cone, trs({x, 1.55f, z}, {0.5f, 0.6f, 0.5f}), {0.42f, 0.16f, 0.3f, 1});
    }
    // X by 90 stands each ring upright and Y then spins it, a full turn every 3 seconds. Alpha 0.8
    // sends these to the transparent list.
    for (int i = 0; i < 8; ++i)
        add(Torus, trs({8 + static_cast<float>(i) * 4.5f, 1.4f, -1.5f}, {0.9f, 0.9f, 0.9f}, {90, t * 120, 0}),
            {0.35f, 0.9f, 1.0f, 0.8f});
    // A small pyramid with rows of 3, 2 and 1 boxes, each row one higher and half a box further
    // along.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3 - i; ++j)
            add(Box,
                trs({24 + static_cast<float>(j) * 1.05f + static_cast<float>(i) * 0.5f,
                     0.5f + static_cast<float>(i), 1.6f}),
                {0.75f, 0.5f, 0.3f, 1});
    // 120 cubes, 40 in each of three lanes. The outer lanes sit 0.15 higher, since lane * lane is
    // 1 for both, and each step along x is turned 25 degrees further than the one before.
    for (int i = 0; i < 40; ++i)
        for (int lane = -1; lane <= 1; ++lane)
            add(Box,
                trs({6 + static_cast<float>(i) * 2.5f, 1.1f + 0.15f * static_cast<float>(lane * lane),
                     static_cast<float>(lane) * 1.6f},
                    {0.45f, 0.45f, 0.45f}, {45, t * 90 + static_cast<float>(i) * 25, 45}),
                {0.4f, 0.95f, 1.0f, 1});
    // The two turns point the ring's axis along x, so the ball's path leads through it. Its centre
    // line has radius 3.5 and its centre is at height 3.5.
    add(Torus, trs({70, 3.5f, 0}, {7, 7, 7}, {90, 90, 0}), {1.0f, 0.6f, 0.2f, 1});
    add(Box, trs({70, 0.02f, 0}, {1.5f, 0.05f, 6}), {1, 1, 1, 0.6f});
    add(Sphere, trs({ballX, ballY, 0}), {1.0f, 0.42f, 0.18f, 1});
    // The flattened sphere under the ball shrinks and fades as the ball rises. At rest lift is 0,
    // giving width 0.9 and alpha 0.35; at the top lift is 1.4, giving 0.62 and 0.182.
    const float lift = ballY - 0.5f, blob = 0.9f - lift * 0.2f;
    add(Sphere, trs({ballX, 0.01f, 0}, {blob, 0.02f, blob}), {0.2f, 0.1f, 0.2f, 0.35f - lift * 0.12f});
}

// Makes a picture by formula, uploads it and leaves it bound, which buildHud() relies on. Pattern
// 0 is a disc, 1 a diamond, and any other value the strokes.
GLuint Program::Impl::texture(int w, int h, bool rgba, int pattern) {
    std::vector<std::uint8_t> px(static_cast<std::size_t>(w) * h * (rgba ? 4 : 1));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Samples the middle of each texel in a square from -1 to 1, so the shape is
            // symmetrical and fills the texture at any size.
            float u = (static_cast<float>(x) + 0.5f) / static_cast<float>(w) * 2 - 1,
                  v = (static_cast<float>(y) + 0.5f) / static_cast<float>(h) * 2 - 1;
            float cover = pattern == 0               ? 1.0f - std::sqrt(u * u + v * v)
                          : pattern == 1             ? 1.0f - (std::abs(u) + std::abs(v) * 1.15f)
                          : (x / 3 + y / 4) % 3 == 0 ? 1.0f
                                                     : 0.0f; // glyph-like strokes
            // The factor of 24 makes the edge a soft ramp over 1/24 of the half width, about 2.7
            // texels for the 128-wide disc. Clamping comes before the cast because values outside
            // 0 to 255 would not convert properly.
            auto a = static_cast<std::uint8_t>(std::clamp(cover * 24, 0.0f, 1.0f) * 255);
            if (rgba) {
                std::uint8_t* p = &px[(static_cast<std::size_t>(y) * w + x) * 4];
                p[0] = p[1] = p[2] = 230;
                p[3] = a;
            } else {
                px[static_cast<std::size_t>(y) * w + x] = a;
            }
        }
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    // One-channel rows are packed without padding, while GL expects rows aligned to 4 bytes by
    // default. A clock row is 101 bytes, so it would be read skewed. The setting stays in force
    // and frame()'s upload depends on it too.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, rgba ? GL_RGBA8 : static_cast<GLint>(kOneChannel), w, h, 0,
                 rgba ? GL_RGBA : kOneChannelFormat, GL_UNSIGNED_BYTE, px.data());
    // Only level 0 exists, and the default minifying filter wants mipmaps; without this the
    // texture would count as incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
#ifndef __EMSCRIPTEN__
    if (!rgba) {
        // Reads as white with the stored byte as alpha, so the HUD shader treats both texture
        // formats alike.
        const GLint swizzle[] = {GL_ONE, GL_ONE, GL_ONE, GL_RED};
        glTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_SWIZZLE_RGBA, swizzle);
    }
#endif
    return t;
}

// A text as the game lays it out: one texture the size of the rasterised
// line, drawn once with its shadow and once on top.
void Program::Impl::text(float x, float y, int chars, float px, float shadowAlpha, GLuint* tex) {
    // Estimates the line's size from its character count: 7 characters at 22 px give 101 by 25
    // texels, fractions dropped.
    int w = static_cast<int>(px * 0.66f * static_cast<float>(chars)), h = static_cast<int>(px * 1.17f);
    GLuint t = texture(w, h, false, 2);
    texts.push_back(t);
    // Passed for the clock alone: its name and size are kept so that frame() can rewrite its
    // pixels.
    if (tex) {
        *tex = t;
        clockW = w;
        clockH = h;
    }
    auto W = static_cast<float>(w), H = static_cast<float>(h);
    // The shadow is pushed first, so the text covers it. Both use the same texture and stand next
    // to each other, which lets one draw handle both.
    if (shadowAlpha > 0) hud.push_back({{x + 2, y + 2, W, H}, {0.1f, 0.05f, 0.2f, shadowAlpha}, {0, 1}, t});
    hud.push_back({{x, y, W, H}, {1, 1, 1, 1}, {0, 1}, t});
}

void Program::Impl::buildHud() {
    white = texture(1, 1, true, 0);
    std::uint8_t one[4] = {255, 255, 255, 255};
    // texture() makes this texel 230 grey. It is still bound, so this replaces it with pure white
    // and a quad's own colour comes through unchanged.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, one);
    gem = texture(64, 64, true, 1);
    disc = texture(128, 128, true, 0);
    const auto W = static_cast<float>(options.width), H = static_cast<float>(options.height);
    const float panel[4] = {0.12f, 0.08f, 0.22f, 0.45f};
    auto quad = [&](float x, float y, float w, float h, const float* c, GLuint t, float fill = 0,
                    float amount = 1) {
        hud.push_back({{x, y, w, h}, {c[0], c[1], c[2], c[3]}, {fill, amount}, t});
    };
    const float ink[4] = {1, 1, 1, 1}, orange[4] = {1.0f, 0.62f, 0.2f, 1}, red[4] = {1.0f, 0.35f, 0.15f, 1},
                dark[4] = {0.12f, 0.08f, 0.22f, 0.5f}, green[4] = {0.4f, 0.95f, 0.6f, 1},
                inner[4] = {0.16f, 0.12f, 0.28f, 1};
    text(28, 22, 13, 34, 0.55f, nullptr);
    text(30, 64, 7, 22, 0.55f, &clock);
    quad(W - 190, 20, 170, 48, panel, white);
    quad(W - 182, 26, 36, 36, ink, gem);
    text(W - 85, 24, 3, 30, 0.55f, nullptr);
    float bx = (W - 420) / 2;
    quad(bx - 4, 26, 428, 20, panel, white);
    // Fill kind 1 at 0.62 shows the left 260 of the bar's 420 pixels, over the panel pushed just
    // before.
    quad(bx, 30, 420, 12, orange, white, 1, 0.62f);
    text(bx + 175, 50, 7, 18, 0.55f, nullptr);
    quad(28, H - 250, 26, 200, panel, white);
    quad(32, H - 246, 18, 192, red, white, 2, 0.75f);
    text(14, H - 44, 5, 16, 0.55f, nullptr);
    float cx = W - 120, cy = H - 130;
    quad(cx - 56, cy - 56, 112, 112, dark, disc);
    // The ring is two discs: this one, 50 in radius and cut to 70 percent of a turn, and the inner
    // one of 38 painted over its middle.
    quad(cx - 50, cy - 50, 100, 100, green, disc, 3, 0.7f);
    quad(cx - 38, cy - 38, 76, 76, inner, disc);
    text(cx - 15, cy - 26, 1, 44, 0, nullptr);
    text(W / 2 - 150, H - 105, 11, 40, 0.55f, nullptr);
    // Must come after the clock's text() call, which sets the size. Uploading reads exactly clockW
    // * clockH bytes.
    clockPixels.resize(static_cast<std::size_t>(clockW) * clockH);
}

// Draws one frame, and with a non-empty ppm also writes it to that file. Meshes depend on the
// frame number alone, but particles advance by one step per call, so repeating a picture means
// making the same calls from the start.
void Program::frame(int frame, const std::string& ppm) {
    Impl& r = *impl_;
    const float t = static_cast<float>(frame) * kDt;
    // The ball runs from x = 4 towards 64 in 10 seconds and then jumps back. The absolute sine
    // makes it bounce between 0.5, its radius, and 1.9.
    const float ballX = 4 + std::fmod(t, 10.0f) * 6, ballY = 0.5f + std::abs(std::sin(t * 3.2f)) * 1.4f;
    const auto W = static_cast<float>(r.options.width), H = static_cast<float>(r.options.height);

    // Camera: the sample's path, without the shake.
    const M4 rot = rotation({17, 76, 0});
    const V3 eye{ballX - 7.5f, 4.2f, -2.2f};
    // World to eye: the inverse of the camera's placement, then a Z mirror, because the camera
    // looks along its +Z while GL looks along -Z.
    M4 view = trs({0, 0, 0}, {1, 1, -1}) * [&] {
        M4 inv;
        // A rotation's inverse is its transpose, so no general matrix inversion is needed.
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                inv.at(i, j) = rot.at(j, i);
        // The inverse of a translation has to be turned into the camera's axes: minus the
        // transposed rotation times the eye.
        for (int i = 0; i < 3; ++i)
            inv.at(i, 3) = -(inv.at(i, 0) * eye.x + inv.at(i, 1) * eye.y + inv.at(i, 2) * eye.z);
        return inv;
    }();
    M4 proj;
    // 30 is half the vertical field of view, so the whole is 60 degrees and f is about 1.732.
    const float f = 1 / std::tan(30 * kPi / 180), n = 0.1f, fa = 500;
    // Clears the identity's ones. A 1 left at (3, 3) would be added to w and spoil the
    // perspective.
    proj.m = {};
    proj.at(0, 0) = f * H / W;
    proj.at(1, 1) = f;
    // Together these map depth n to -1 and fa to 1 after division by w, which the -1 in the last
    // row makes equal to the depth along the view.
    proj.at(2, 2) = (fa + n) / (n - fa);
    proj.at(2, 3) = 2 * fa * n / (n - fa);
    proj.at(3, 2) = -1;
    const M4 viewProj = proj * view;
    Frustum cam{eye,
                {rot.at(0, 2), rot.at(1, 2), rot.at(2, 2)},
                {rot.at(0, 0), rot.at(1, 0), rot.at(2, 0)},
                {rot.at(0, 1), rot.at(1, 1), rot.at(2, 1)},
                0,
                0,
                0,
                0,
                H * 0.5f * f};
    // Sine and cosine follow from the tangent without an arc tangent: tanY 0.577 gives cosY 0.866
    // and sinY 0.5. The horizontal angle widens with the aspect ratio.
    const float tanY = 1 / f, tanX = tanY * W / H;
    cam.cosY = 1 / std::sqrt(1 + tanY * tanY);
    cam.sinY = tanY * cam.cosY;
    cam.cosX = 1 / std::sqrt(1 + tanX * tanX);
    cam.sinX = tanX * cam.cosX;

    glViewport(0, 0, r.options.width, r.options.height);
    // glClear obeys the depth mask, and the previous frame ended with it off. Without this line
    // the old depths would survive the clear.
    glDepthMask(GL_TRUE);
    glClearColor(1.0f, 0.86f, 0.74f, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    // The sky is drawn at the cleared depth itself, which GL_LESS would reject.
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CW); // the view's Z mirror turns outward faces clockwise
    glDisable(GL_BLEND);
    counts_ = {};

    // Meshes: culled to the view, then one instanced draw per kind and
    // detail; instance data streamed each frame.
    r.buildMeshes(t, ballX, ballY);
    for (auto& kind : r.opaque)
        for (auto& list : kind)
            list.clear();
    r.transparent.clear();
    // Finer meshes only where their edges would show: by radius on screen.
    auto detailOf = [&](const Instance& i, float depth) {
        // The radius in pixels. A ball of radius 0.5 at depth 10 in a 720-high window has 0.5 *
        // 623.5 / 10 = 31, so detail 1. The lower limit on depth covers spheres whose centre is
        // beside or behind the eye.
        float px = i.radius * cam.pixelsPerUnit / std::max(depth, 0.1f);
        return i.kind == Box || i.kind == Plane ? 0 : px > 50 ? 0 : px > 14 ? 1 : 2;
    };
    for (const Instance& i : r.instances) {
        float depth = 0;
        if (!cam.sees({i.model.at(0, 3), i.model.at(1, 3), i.model.at(2, 3)}, i.radius, depth)) continue;
        int detail = detailOf(i, depth);
        // Alpha alone decides the list: anything below 1 has to be blended, so it must wait for
        // the opaque meshes.
        if (i.color[3] < 1)
            r.transparent.push_back({depth, &i});
        else
            r.opaque[i.kind][static_cast<std::size_t>(detail)].push_back(&i);
    }
    // Blending needs what lies behind to be drawn first. Depth is measured at the centre, and
    // equal depths may come out in either order.
    std::sort(r.transparent.begin(), r.transparent.end(),
              [](const auto& a, const auto& b) { return a.first > b.first; });
    r.streamed.clear();
    auto stream = [&](const Instance& i) {
        r.streamed.insert(r.streamed.end(), i.model.m.begin(), i.model.m.end());
        r.streamed.insert(r.streamed.end(), i.color.begin(), i.color.end());
    };
    // The upload order has to be the draw order, kinds, then details, then the transparent list,
    // because draw() finds its data just by counting the instances already drawn.
    for (const auto& kind : r.opaque)
        for (const auto& list : kind)
            for (const Instance* i : list)
                stream(*i);
    for (const auto& [depth, i] : r.transparent)
        stream(*i);
    // Stays bound through all mesh draws, since glVertexAttribPointer in draw() takes whichever
    // buffer is bound here.
    glBindBuffer(GL_ARRAY_BUFFER, r.instanceBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(r.streamed.size() * 4), r.streamed.data(),
                 GL_STREAM_DRAW);
    glUseProgram(r.meshProg);
    glUniformMatrix4fv(r.meshViewProj, 1, GL_FALSE, viewProj.m.data());
    glUniform3f(r.meshEye, eye.x, eye.y, eye.z);
    // The view's third row, negated to undo the Z mirror, is the camera's forward direction. The
    // shader uses it to measure fog depth.
    glUniform3f(r.meshForward, view.at(2, 0) * -1, view.at(2, 1) * -1, view.at(2, 2) * -1);
    glUniform3f(r.meshToLight, -0.35f, 0.8f, -0.55f);
    std::size_t first = 0;
    // GL 3.3 has no draw call with a starting instance, so the attribute pointers are moved
    // instead. An instance is 20 floats, 80 bytes: with first at 10, the second matrix column
    // starts at (200 + 4) * 4 = 816.
    auto draw = [&](Kind k, int d, std::size_t count) {
        glBindVertexArray(r.vao[k][static_cast<std::size_t>(d)]);
        for (GLuint a = 0; a < 5; ++a)
            glVertexAttribPointer(2 + a, 4, GL_FLOAT, GL_FALSE, 80,
                                  reinterpret_cast<void*>((first * 20 + a * 4) * 4));
        const GLsizei triangles = r.indexCount[k][static_cast<std::size_t>(d)];
        glDrawElementsInstanced(GL_TRIANGLES, triangles, GL_UNSIGNED_SHORT, nullptr,
                                static_cast<GLsizei>(count));
        counts_.meshes += static_cast<int>(count);
        counts_.triangles += triangles / 3 * static_cast<int>(count);
        ++counts_.draws;
        // Has to happen after every draw, or the next one would read this one's instances.
        first += count;
    };
    // An empty list is skipped. It added nothing to the buffer, so the count in first stays right.
    for (int k = 0; k < KindCount; ++k)
        for (int d = 0; d < kDetails; ++d)
            if (std::size_t count = r.opaque[k][static_cast<std::size_t>(d)].size())
                draw(static_cast<Kind>(k), d, count);
    // Transparent ones after, blended, neighbours sharing a kind drawn together.
    glEnable(GL_BLEND);
    // Colours arrive already multiplied by alpha, hence GL_ONE for the source.
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Still tested against the opaque meshes, but not written, so one transparent mesh can't hide
    // another.
    glDepthMask(GL_FALSE);
    for (std::size_t i = 0; i < r.transparent.size();) {
        std::size_t j = i;
        const Instance& a = *r.transparent[i].second;
        const int d = detailOf(a, r.transparent[i].first);
        // Extends the run while kind and detail stay the same, without reordering, so far to near
        // is kept. j begins at i and the first test always holds, so each round draws at least
        // one. The detail is computed from the stored depth and thus matches.
        while (j < r.transparent.size() && r.transparent[j].second->kind == a.kind &&
               detailOf(*r.transparent[j].second, r.transparent[j].first) == d)
            ++j;
        draw(a.kind, d, j - i);
        i = j;
    }
    glDisable(GL_BLEND);
    // The sky's triangle runs counter-clockwise on screen and would be culled while clockwise
    // counts as the front.
    glDisable(GL_CULL_FACE);

    // Sky behind everything, at the far plane.
    glDepthMask(GL_FALSE);
    glUseProgram(r.skyProg);
    glBindVertexArray(r.emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++counts_.draws;

    // Particles: moved on the CPU, those in view streamed as points, one draw.
    r.streamed.clear();
    for (Particle& p : r.particles) {
        p.age += kDt;
        // Reborn at the ball's present position with age 0, so k below is always less than 1.
        if (p.age >= p.life) r.spawn(p, kVolumes[p.volume], ballX);
        float k = p.age / p.life;
        // Start, plus velocity times age, plus a downward pull of 2 units per second squared.
        // Worked out from the age each time, so no rounding errors build up.
        V3 pos = p.origin + p.velocity * p.age + V3{0, -2.0f, 0} * (p.age * p.age * 0.5f);
        // Shrinks to 40 percent of its size by the end of its life, never to 0, which leaves the
        // sign free to mark additive particles.
        float size = p.size * (1 - 0.6f * k), depth = 0;
        // Size is the side of the point's square, so half its diagonal, about 0.71 of it, is the
        // radius that encloses it.
        if (!cam.sees(pos, size * 0.71f, depth)) continue;
        r.streamed.insert(r.streamed.end(), {pos.x, pos.y, pos.z, p.additive ? -size : size, p.color[0],
                                             p.color[1], p.color[2], p.color[3] * (1 - k)});
    }
    glBindBuffer(GL_ARRAY_BUFFER, r.pointBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(r.streamed.size() * 4), r.streamed.data(),
                 GL_STREAM_DRAW);
    glUseProgram(r.pointProg);
    glUniformMatrix4fv(r.pointViewProj, 1, GL_FALSE, viewProj.m.data());
    // The same value as cam.pixelsPerUnit, so points scale with distance as the meshes do.
    glUniform1f(r.pointPixels, H * 0.5f * f);
#ifndef __EMSCRIPTEN__
    glEnable(GL_PROGRAM_POINT_SIZE); // always on in GLES
#endif
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glBindVertexArray(r.pointVao);
    // 8 floats per point. When no particle is in view this is 0 and the draw does nothing.
    counts_.particles = static_cast<int>(r.streamed.size() / 8);
    glDrawArrays(GL_POINTS, 0, counts_.particles);
    ++counts_.draws;

    // HUD: one instanced quad list, a draw per texture change; the clock's
    // texture is rewritten every frame, as its text changes.
    for (std::size_t i = 0; i < r.clockPixels.size(); ++i)
        r.clockPixels[i] = static_cast<std::uint8_t>((i + static_cast<std::size_t>(frame) * 7) % 5 ? 0 : 255);
    glBindTexture(GL_TEXTURE_2D, r.clock);
    // Overwrites the pixels in place. Size and format must match those text() created the clock's
    // texture with.
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, r.clockW, r.clockH, kOneChannelFormat, GL_UNSIGNED_BYTE,
                    r.clockPixels.data());
    r.streamed.clear();
    for (const auto& q : r.hud) {
        r.streamed.insert(r.streamed.end(), std::begin(q.rect), std::end(q.rect));
        r.streamed.insert(r.streamed.end(), std::begin(q.color), std::end(q.color));
        r.streamed.insert(r.streamed.end(), std::begin(q.fill), std::end(q.fill));
    }
    glBindBuffer(GL_ARRAY_BUFFER, r.hudBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(r.streamed.size() * 4), r.streamed.data(),
                 GL_STREAM_DRAW);
    // The HUD lies on top of everything and relies on list order alone. The next frame turns the
    // test back on.
    glDisable(GL_DEPTH_TEST);
    glUseProgram(r.hudProg);
    glUniform2f(r.hudScreen, W, H);
    glBindVertexArray(r.hudVao);
    for (std::size_t i = 0; i < r.hud.size();) {
        std::size_t j = i;
        // Quads that follow one another with the same texture share a draw: 22 quads make 12
        // draws. Sorting by texture would save more but break the painting order.
        while (j < r.hud.size() && r.hud[j].texture == r.hud[i].texture)
            ++j;
        glBindTexture(GL_TEXTURE_2D, r.hud[i].texture);
        // Moves the attributes to quad i, 40 bytes per quad, for the same reason as in the mesh
        // draws.
        for (GLuint a = 0; a < 3; ++a)
            glVertexAttribPointer(a, a == 2 ? 2 : 4, GL_FLOAT, GL_FALSE, 40,
                                  reinterpret_cast<void*>(i * 40 + a * 16));
        glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, static_cast<GLsizei>(j - i));
        ++counts_.draws;
        i = j;
    }
    counts_.hudQuads = static_cast<int>(r.hud.size());

    // Read before the swap, after which the back buffer's contents are undefined.
    if (!ppm.empty()) {
        std::vector<std::uint8_t> px(static_cast<std::size_t>(r.options.width) * r.options.height * 3);
        // Rows of 3 bytes per pixel are stored without padding. The default alignment of 4 would
        // write past the end of px for some widths.
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, r.options.width, r.options.height, GL_RGB, GL_UNSIGNED_BYTE, px.data());
        // If the file can't be opened the picture is silently left out and the frame goes on.
        if (std::FILE* out = std::fopen(ppm.c_str(), "wb")) {
            std::fprintf(out, "P6\n%d %d\n255\n", r.options.width, r.options.height);
            // GL returns the bottom row first, while a PPM begins with the top one.
            for (int y = r.options.height - 1; y >= 0; --y)
                std::fwrite(&px[static_cast<std::size_t>(y) * r.options.width * 3], 1,
                            static_cast<std::size_t>(r.options.width) * 3, out);
            std::fclose(out);
        }
    }
#ifdef __EMSCRIPTEN__
    // The browser shows the frame when the callback returns.
#else
    SDL_GL_SwapWindow(r.window);
#endif
    // Waits until GL has carried out every command, so a caller that times this call includes the
    // drawing itself and not just the queueing.
    if (r.options.finish) glFinish();
}

} // namespace bare
