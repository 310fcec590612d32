/*
 * Holds the GLSL for instanced meshes, the sky, point particles and UI quads, and builds the text
 * a compiler can take. No body has a version line, so each must pass through withVersion, where a
 * define such as LIQUID or RADIAL can be slipped in. The vertex stages do most of the work and
 * hand results on through outputs whose names and types must match the inputs of the paired
 * fragment stage. Mesh, particle and UI fragments write colour already multiplied by alpha, while
 * the sky writes alpha 1.
 */
#include "platform/render/shaders.hpp"

namespace eb::shaders {

// GLSL wants the version line ahead of everything else, so a body must not bring its own. The
// shared text lands after the precision lines and before the body, early enough for a define to
// steer the body's #ifdef blocks. With gles true and "#define LIQUID\n" as shared, kMeshVertex
// becomes "#version 300 es", two precision lines, the define, then the shader with its wave code.
// The float precision line is required in ES fragment shaders, which have no default for it. Pass
// an empty string for no shared text, not null.
std::string withVersion(bool gles, const char* body, const char* shared) {
    // Precision statements are legal (and ignored) in desktop GLSL 3.30.
    return std::string(gles ? "#version 300 es\n" : "#version 330 core\n") +
           "precision highp float;\nprecision highp int;\n" + shared + body;
}

// Linked twice: with LIQUID defined for the surface mesh alone, so the rest
// pay nothing for waves.
// Lighting is done on squared colours (gamma 2), which keeps the falloff soft
// and costs next to nothing. It depends only on the normal, so it is worked
// out per vertex; flat shading comes from faceted geometry (a normal per
// face), not from per-pixel derivatives. Fog uses the view depth, exact when
// interpolated.
const char* const kMeshVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 iModel0;
layout(location = 3) in vec4 iModel1;
layout(location = 4) in vec4 iModel2;
layout(location = 5) in vec4 iModel3;
layout(location = 6) in vec4 iColor;
layout(location = 7) in vec4 iExtra; // emission, shading
uniform mat4 uViewProj;
uniform vec3 uCameraPos;
uniform vec3 uCameraForward;
uniform vec3 uToLight;
uniform vec3 uLightColor;
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;
uniform float uTime;
out vec3 vLit;
out float vDepth;
flat out float vAlpha;
#ifdef LIQUID
// A travelling wave: height, and its slope along x and z.
vec3 wave(vec2 p, vec2 k, float phase, float amp) {
    float a = dot(k, p) + phase;
    return amp * vec3(sin(a), k * cos(a));
}
// Liquids: a height field moved by time, lit by its own slopes, with a sheen
// towards the sun and a glow where each one runs hottest (0 lava, 1 water,
// 2 acid, 3 magma). Every speed is a multiple of 0.01, so the wrapped clock
// never jumps.
vec3 liquid(int kind, inout vec4 world, vec3 base, vec3 glow) {
    vec2 p = world.xz;
    float t = uTime;
    vec3 w = vec3(0.0);
    float heat = 0.0, shine = 0.15, tight = 16.0;
    vec3 hot = vec3(0.0);
    if (kind == 0) { // heavy, slow churn; the crests burn yellow
        w += wave(p, vec2(0.21, 0.13), 0.9 * t, 0.5);
        w += wave(p, vec2(-0.17, 0.29), 0.7 * t, 0.4);
        w += wave(p, vec2(0.43, -0.31), 1.3 * t, 0.15);
        heat = clamp(w.x * 0.7 + 0.15, 0.0, 1.0);
        heat *= heat * heat;
        hot = vec3(0.7, 0.3, 0.03);
    } else if (kind == 1) { // quick ripples on cold water, a bright sheen
        w += wave(p, vec2(0.62, 0.2), 2.2 * t, 0.09);
        w += wave(p, vec2(-0.3, 0.55), 1.7 * t, 0.08);
        w += wave(p, vec2(0.2, -0.38), 1.1 * t, 0.14);
        shine = 0.9;
        tight = 40.0;
    } else if (kind == 2) { // a slow swirl; bubbles swell and burst
        vec2 q = p + 2.5 * vec2(sin(p.y * 0.15 + t * 0.3), sin(p.x * 0.12 - t * 0.25));
        w += wave(q, vec2(0.25, 0.2), 0.6 * t, 0.25);
        w += wave(q, vec2(-0.3, 0.22), 0.5 * t, 0.18);
        float b = sin(p.x * 0.55 + 2.0 * sin(p.y * 0.3)) * sin(p.y * 0.6 - t * 0.4);
        b = max(b, 0.0);
        b *= b;
        b *= b;
        heat = b * (0.5 + 0.5 * sin(t * 1.9 + p.x * 0.7));
        w.x += heat * 0.35;
        hot = vec3(0.3, 0.6, 0.03);
    } else { // a dark crust split by veins; their glow pulses down the flow
        w += wave(p, vec2(0.15, 0.1), 0.4 * t, 0.3);
        w += wave(p, vec2(-0.11, 0.21), 0.3 * t, 0.2);
        float v = min(abs(sin(p.x * 0.3 + 1.6 * sin(p.y * 0.2 + 0.2 * t))),
                      abs(sin(p.y * 0.42 + 1.2 * sin(p.x * 0.16))));
        float vein = 1.0 - smoothstep(0.0, 0.16, v);
        heat = vein * (0.5 + 0.5 * sin(2.4 * t - p.x * 0.25));
        hot = vec3(0.7, 0.2, 0.45);
    }
    world.y += w.x;
    vec3 n = normalize(vec3(-w.y, 1.0, -w.z));
    vec3 toEye = normalize(uCameraPos - world.xyz);
    float wrapped = clamp((dot(n, uToLight) + 0.25) / 1.25, 0.0, 1.0);
    vec3 ambient = mix(uAmbientGround, uAmbientSky, n.y * 0.5 + 0.5);
    float highlight = pow(max(dot(n, normalize(toEye + uToLight)), 0.0), tight);
    return base * (ambient + uLightColor * wrapped) + glow + hot * heat + uLightColor * (highlight * shine);
}
#endif
void main() {
    mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
    vec4 world = model * vec4(aPosition, 1.0);
    vec3 base = iColor.rgb * iColor.rgb;
    vec3 glow = iExtra.rgb * iExtra.rgb;
#ifdef LIQUID
    if (iExtra.w > 2.5) {
        vLit = liquid(int(iExtra.w + 0.5) - 3, world, base, glow);
    } else
#endif
    {
        // Normals under non-uniform scale: divide by the squared axis lengths.
        vec3 inv = vec3(1.0 / max(dot(iModel0.xyz, iModel0.xyz), 1e-12),
                        1.0 / max(dot(iModel1.xyz, iModel1.xyz), 1e-12),
                        1.0 / max(dot(iModel2.xyz, iModel2.xyz), 1e-12));
        vec3 n = normalize(mat3(model) * (aNormal * inv));
        float wrapped = clamp((dot(n, uToLight) + 0.25) / 1.25, 0.0, 1.0);
        vec3 ambient = mix(uAmbientGround, uAmbientSky, n.y * 0.5 + 0.5);
        vec3 lit = iExtra.w > 1.5 ? base : base * (ambient + uLightColor * wrapped); // unlit as given
        vLit = lit + glow;
    }
    vDepth = dot(world.xyz - uCameraPos, uCameraForward);
    vAlpha = iColor.a;
    gl_Position = uViewProj * world;
}
)";

// The vertex stage squares its colours, so the fog colour is squared here before mixing and the
// square root at the end undoes it: an unlit 0.5 travels as 0.25 and comes out as 0.5 again. The
// clamp comes first because glow can push a channel past 1 and the root of a negative number is
// undefined. Fog from 50 to 150 gives uFog = (50, 0.01, 1), so depth 100 is half fogged; a z of 0
// switches fog off. Alpha is applied after the root, so blending works on display values.
const char* const kMeshFragment = R"(
in vec3 vLit;
in float vDepth;
flat in float vAlpha;
uniform vec3 uFogColor;
uniform vec3 uFog; // start, 1 / (end - start), on
out vec4 fragColor;
void main() {
    float fog = clamp((vDepth - uFog.x) * uFog.y, 0.0, 1.0) * uFog.z;
    vec3 color = mix(vLit, uFogColor * uFogColor, fog);
    // Premultiplied, so one blend mode serves opaque and transparent.
    fragColor = vec4(sqrt(clamp(color, 0.0, 1.0)) * vAlpha, vAlpha);
}
)";

// The sky is smooth: worked out at the corners of a coarse screen grid and
// interpolated, which spares a software rasteriser a full-screen shader.
const char* const kSkyVertex = R"(
uniform vec3 uForward;
uniform vec3 uRight;
uniform vec3 uUp;
uniform vec2 uTanHalf; // x: horizontal, y: vertical
uniform vec3 uTop;
uniform vec3 uHorizon;
uniform vec3 uToLight;
uniform vec3 uLightColor;
uniform ivec2 uGrid;
out vec3 vColor;
void main() {
    int cell = gl_VertexID / 6, corner = gl_VertexID - cell * 6;
    ivec2 c = ivec2(cell - (cell / uGrid.x) * uGrid.x, cell / uGrid.x);
    // Two triangles per cell: (0,0) (1,0) (1,1) and (0,0) (1,1) (0,1).
    int dx = (corner == 1 || corner == 2 || corner == 4) ? 1 : 0;
    int dy = (corner == 2 || corner == 4 || corner == 5) ? 1 : 0;
    vec2 p = vec2(c + ivec2(dx, dy)) / vec2(uGrid) * 2.0 - 1.0;
    vec3 ray = normalize(uForward + uRight * (p.x * uTanHalf.x) + uUp * (p.y * uTanHalf.y));
    float t = smoothstep(-0.05, 0.65, ray.y);
    vec3 color = mix(uHorizon, uTop, t);
    float sun = max(dot(ray, uToLight), 0.0);
    sun = sun * sun;
    sun = sun * sun;
    sun = sun * sun;
    color += uLightColor * (sun * sun * 0.35);
    vColor = color;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

// There is no square root here because the sky's vertex stage mixes uTop and uHorizon as given,
// unlike the mesh colours. A fully fogged mesh also ends up as plain uFogColor, so equal fog and
// horizon colours match on screen. The vertex stage reads no attributes and derives everything
// from gl_VertexID, so a draw needs 6 * uGrid.x * uGrid.y vertices, 864 for a 16 by 9 grid. In a
// grid at least two cells wide, vertex 8 is corner 2 of cell (1,0). Its depth of 1 puts the sky on
// the far plane.
const char* const kSkyFragment = R"(
in vec3 vColor;
out vec4 fragColor;
void main() { fragColor = vec4(vColor, 1.0); }
)";

// Particles are points: one vertex each, sized by depth, with the shape cut
// out per pixel. Additive ones keep alpha 0 in the premultiplied output, so
// both kinds share one blend mode and one far-to-near draw.
const char* const kParticleVertex = R"(
layout(location = 0) in vec4 aPosSize;
layout(location = 1) in vec4 aColor;
layout(location = 2) in vec2 aSpinKind; // radians; shape + 2 * additive
uniform mat4 uViewProj;
uniform float uPixelsPerUnit;
uniform float uMaxPoint;
flat out vec4 vColor;
// cos, sin, scale from point to particle (negative: a soft disc), kept alpha;
// one vector, as a software rasteriser sets up every output per point.
flat out vec4 vTurn;
void main() {
    gl_Position = uViewProj * vec4(aPosSize.xyz, 1.0);
    float kind = aSpinKind.y;
    float additive = kind >= 1.5 ? 1.0 : 0.0, square = kind - additive * 2.0;
    float c = cos(aSpinKind.x), s = sin(aSpinKind.x);
    // A turned square needs a larger point to hold its corners.
    float grow = square > 0.5 ? abs(c) + abs(s) : 1.0;
    gl_PointSize = min(aPosSize.w * grow * uPixelsPerUnit / max(gl_Position.w, 1e-4), uMaxPoint);
    vColor = aColor;
    vTurn = vec4(c, s, square > 0.5 ? grow : -1.0, 1.0 - additive);
}
)";

// gl_PointCoord runs downwards, so y is flipped before the pixel is turned back by the spin into
// the particle's own axes. The sign of vTurn.z picks the shape and its size undoes the enlarged
// point. For a square at 45 degrees grow is about 1.414, so the middle of the point's right edge
// is p = (1.414, 0), which turns into q = (1, -1), just the square's corner. A disc fades with 1 -
// r2, keeping 75% of its alpha halfway out. A kind of 3 is an additive square: its colour is still
// scaled by a, but vTurn.w = 0 zeroes the output alpha.
const char* const kParticleFragment = R"(
flat in vec4 vColor;
flat in vec4 vTurn;
out vec4 fragColor;
void main() {
    vec2 p = (gl_PointCoord * 2.0 - 1.0) * vec2(1.0, -1.0) * abs(vTurn.z);
    float a = vColor.a;
    if (vTurn.z > 0.0) {
        vec2 q = vec2(p.x * vTurn.x + p.y * vTurn.y, p.y * vTurn.x - p.x * vTurn.y);
        if (max(abs(q.x), abs(q.y)) > 1.0) discard;
    } else {
        float r2 = dot(p, p);
        if (r2 >= 1.0) discard;
        a *= 1.0 - r2;
    }
    fragColor = vec4(vColor.rgb * a, a * vTurn.w);
}
)";

// Stretches a unit corner over iRect (left, top, width, height), in the units of uScreen with y
// down; clip space has y up, hence the flip. On an 800 x 600 screen, the rect (200, 150, 400, 300)
// runs from (-0.5, 0.5) to (0.5, -0.5). vLocal stays 0 to 1 across the quad whatever its size, and
// the fragment stage tests it against the fill: vertical from the bottom with amount 0.25 keeps
// vLocal.y from 0.75 down. A radial fill needs the RADIAL build; without it the whole quad is
// drawn.
const char* const kUiVertex = R"(
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 iRect;
layout(location = 2) in vec4 iUv;
layout(location = 3) in vec4 iColor;
layout(location = 4) in vec4 iFill; // method, amount, origin, clockwise
uniform vec2 uScreen;
out vec2 vLocal;
out vec2 vUv;
flat out vec4 vColor;
flat out vec4 vFill;
void main() {
    vec2 p = iRect.xy + aCorner * iRect.zw;
    vLocal = aCorner;
    vUv = mix(iUv.xy, iUv.zw, aCorner);
    vColor = iColor;
    vFill = iFill;
    gl_Position = vec4(p.x / uScreen.x * 2.0 - 1.0, 1.0 - p.y / uScreen.y * 2.0, 0.0, 1.0);
}
)";

// Fill methods: 0 none, 1 horizontal, 2 vertical, 3 radial.
// Origins: 0 left, 1 right, 2 bottom, 3 top.
// Linked twice: with RADIAL defined for the quads that sweep, and without,
// so the rest pay for no angle per pixel (a software rasteriser works out
// both sides of a branch).
const char* const kUiFragment = R"(
in vec2 vLocal;
in vec2 vUv;
flat in vec4 vColor;
flat in vec4 vFill;
uniform sampler2D uTexture;
out vec4 fragColor;
const float TAU = 6.28318530718;
bool outside(vec2 p) {
    float amount = vFill.y;
    int method = int(vFill.x + 0.5);
    int origin = int(vFill.z + 0.5);
    if (method == 0 || amount >= 1.0) return false;
    if (method == 1) return origin == 1 ? p.x < 1.0 - amount : p.x > amount;
    if (method == 2) return origin == 3 ? p.y > amount : (1.0 - p.y) > amount;
#ifdef RADIAL
    vec2 d = vec2(p.x - 0.5, 0.5 - p.y);
    vec2 start = origin == 0 ? vec2(-1.0, 0.0) : origin == 1 ? vec2(1.0, 0.0)
               : origin == 3 ? vec2(0.0, 1.0) : vec2(0.0, -1.0);
    float delta = atan(d.y, d.x) - atan(start.y, start.x);
    if (vFill.w > 0.5) delta = -delta;
    delta = mod(delta + TAU, TAU);
    return delta > amount * TAU;
#else
    return false;
#endif
}
void main() {
    if (outside(vLocal)) discard;
    vec4 c = texture(uTexture, vUv) * vColor;
    fragColor = vec4(c.rgb * c.a, c.a);
}
)";

} // namespace eb::shaders
