/*
 * Builds the unit shapes as indexed triangles, most of them by revolving a profile around Y.
 * buildMesh picks a resolution, lets helpers append parts to one MeshData, then runs orient over
 * the whole, so helpers may emit triangles in either winding. faceted takes such a finished mesh
 * and relies on that winding for the sign of its normals. Indices are 16 bits wide, so a mesh must
 * stay within 65536 vertices.
 */
#include "platform/render/meshes.hpp"

#include <algorithm>
#include <cmath>

namespace eb {
namespace {

// A point of a profile in the XY half-plane: radius from the Y axis, height,
// and the outward normal there (radial, vertical).
struct ProfilePoint {
    float r, y, nr, ny;
};

// Revolves one smooth strip of profile points around Y.
void lathe(MeshData& mesh, const std::vector<ProfilePoint>& strip, int segments) {
    // Read before anything is pushed, so a strip can be appended to a mesh that already holds
    // others.
    const auto base = static_cast<std::uint16_t>(mesh.vertices.size());
    const auto rows = static_cast<int>(strip.size());
    // Runs one column past the last segment: the seam's positions are stored twice, and the index
    // loop can use s + 1 without wrapping around.
    for (int s = 0; s <= segments; ++s) {
        float a = 2.0f * kPi * static_cast<float>(s) / static_cast<float>(segments), c = std::cos(a),
              sn = std::sin(a);
        for (const ProfilePoint& p : strip)
            mesh.vertices.push_back(
                {{p.r * c, p.y, p.r * sn}, (Vec3{p.nr * c, p.ny, p.nr * sn}).normalized()});
    }
    for (int s = 0; s < segments; ++s)
        for (int i = 0; i + 1 < rows; ++i) {
            // Vertices lie column by column: with base 0 and 17 rows, segment 2, row 3 is vertex
            // 37.
            auto v = [&](int seg, int row) { return static_cast<std::uint16_t>(base + seg * rows + row); };
            mesh.indices.insert(mesh.indices.end(), {v(s, i), v(s + 1, i), v(s + 1, i + 1)});
            mesh.indices.insert(mesh.indices.end(), {v(s, i), v(s + 1, i + 1), v(s, i + 1)});
        }
}

// Quarter or half circle of a sphere of radius r centred at height cy, from
// angle a0 to a1 (radians from the -Y pole).
std::vector<ProfilePoint> arc(float r, float cy, float a0, float a1, int steps) {
    std::vector<ProfilePoint> pts;
    for (int i = 0; i <= steps; ++i) {
        // Angle 0 gives the bottom point (0, cy - r), a quarter turn the equator and a half turn
        // the top. steps must be above zero, as it divides.
        float a = a0 + (a1 - a0) * static_cast<float>(i) / static_cast<float>(steps);
        float nr = std::sin(a), ny = -std::cos(a);
        pts.push_back({r * nr, cy + r * ny, nr, ny});
    }
    return pts;
}

// Centre point, then rim, both with a vertical normal. Once revolved, one triangle of each quad
// has two corners at the centre and no area; orient removes it.
std::vector<ProfilePoint> disc(float r, float y, float ny) {
    return {{0, y, 0, ny}, {r, y, 0, ny}};
}

void box(MeshData& mesh) {
    const Vec3 axes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int a = 0; a < 3; ++a)
        for (float sign : {1.0f, -1.0f}) {
            // The other two axes follow in cyclic order: for Y they are Z and X. That makes the
            // corners counter-clockwise on positive faces only; orient flips the negative ones.
            Vec3 n = axes[a] * sign, u = axes[(a + 1) % 3], v = axes[(a + 2) % 3];
            const auto base = static_cast<std::uint16_t>(mesh.vertices.size());
            for (auto [su, sv] : {std::pair{-1, -1}, {1, -1}, {1, 1}, {-1, 1}})
                mesh.vertices.push_back(
                    {(n + u * static_cast<float>(su) + v * static_cast<float>(sv)) * 0.5f, n});
            mesh.indices.insert(mesh.indices.end(),
                                {base, static_cast<std::uint16_t>(base + 1),
                                 static_cast<std::uint16_t>(base + 2), base,
                                 static_cast<std::uint16_t>(base + 2), static_cast<std::uint16_t>(base + 3)});
        }
}

// The tube, of radius 0.15, is centred 0.5 from the Y axis. Its profile repeats the first point at
// the end to close the ring, with normals pointing away from the tube's centre.
void torus(MeshData& mesh, int segments, int steps) {
    std::vector<ProfilePoint> ring;
    for (int i = 0; i <= steps; ++i) {
        float a = 2.0f * kPi * static_cast<float>(i) / steps;
        ring.push_back({0.5f + 0.15f * std::cos(a), 0.15f * std::sin(a), std::cos(a), std::sin(a)});
    }
    lathe(mesh, ring, segments);
}

// Builders only care about shape; winding is settled here, once, from the
// normals, and the triangles that collapse at a pole are dropped.
void orient(MeshData& mesh) {
    std::vector<std::uint16_t> kept;
    kept.reserve(mesh.indices.size());
    for (std::size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
        std::uint16_t a = mesh.indices[i], b = mesh.indices[i + 1], c = mesh.indices[i + 2];
        const MeshVertex &va = mesh.vertices[a], &vb = mesh.vertices[b], &vc = mesh.vertices[c];
        // The cross product's length is twice the triangle's area, so the test below catches
        // triangles with two corners in one place, which have no direction to compare.
        Vec3 face = cross(vb.position - va.position, vc.position - va.position);
        if (face.length() < 1e-9f) continue;
        // A face pointing against its summed vertex normals is wound backwards; swapping two
        // indices turns it round. This makes correct outward normals a duty of each builder.
        if (dot(face, va.normal + vb.normal + vc.normal) < 0) std::swap(b, c);
        kept.insert(kept.end(), {a, b, c});
    }
    mesh.indices = std::move(kept);
}

} // namespace

MeshData buildMesh(MeshKind kind, int detail) {
    // Out-of-range levels become the nearest valid one (5 becomes 2), which keeps the table
    // lookups and the shifts below in range.
    detail = std::clamp(detail, 0, kMeshDetailLevels - 1);
    static constexpr int kSegments[kMeshDetailLevels] = {32, 16, 10};
    static constexpr int kRings[kMeshDetailLevels] = {16, 8, 6};
    const int seg = kSegments[detail], rings = kRings[detail];
    MeshData mesh;
    switch (kind) {
    case MeshKind::Box:
        box(mesh);
        break;
    case MeshKind::Sphere:
        lathe(mesh, arc(0.5f, 0, 0, kPi, rings), seg);
        break;
    case MeshKind::Cylinder:
        // Side and caps are separate strips, so the rim has one vertex with a radial normal and
        // one with a vertical normal. Sharing them would round off the edge in the lighting.
        lathe(mesh, {{0.5f, -1, 1, 0}, {0.5f, 1, 1, 0}}, seg);
        lathe(mesh, disc(0.5f, 1, 1), seg);
        lathe(mesh, disc(0.5f, -1, -1), seg);
        break;
    case MeshKind::Capsule: {
        // The lower half ends at the equator at y -0.5 and the upper one starts there at y 0.5.
        // Joined into one profile, the gap between those two points becomes the straight wall.
        auto pts = arc(0.5f, -0.5f, 0, kPi / 2, rings / 2);
        auto top = arc(0.5f, 0.5f, kPi / 2, kPi, rings / 2);
        pts.insert(pts.end(), top.begin(), top.end());
        lathe(mesh, pts, seg);
        break;
    }
    case MeshKind::Plane:
        mesh.vertices = {{{-0.5f, 0, -0.5f}, {0, 1, 0}},
                         {{0.5f, 0, -0.5f}, {0, 1, 0}},
                         {{0.5f, 0, 0.5f}, {0, 1, 0}},
                         {{-0.5f, 0, 0.5f}, {0, 1, 0}}};
        mesh.indices = {0, 1, 2, 0, 2, 3};
        break;
    case MeshKind::Surface: {
        // Waves are worked out per vertex: cells a few world units wide on
        // a level's liquid. The coarser levels are never picked (flat: one level).
        const int cols = 96 >> detail, rows = 24 >> detail;
        // Finest level: 97 by 25 points, 2425 vertices, well within 16-bit indices.
        for (int r = 0; r <= rows; ++r)
            for (int c = 0; c <= cols; ++c)
                mesh.vertices.push_back({{static_cast<float>(c) / static_cast<float>(cols) - 0.5f, 0,
                                          static_cast<float>(r) / static_cast<float>(rows) - 0.5f},
                                         {0, 1, 0}});
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) {
                // A row holds cols + 1 points, so at the finest level the second row starts at
                // vertex 97.
                auto at = [&](int rr, int cc) { return static_cast<std::uint16_t>(rr * (cols + 1) + cc); };
                mesh.indices.insert(mesh.indices.end(), {at(r, c), at(r, c + 1), at(r + 1, c + 1), at(r, c),
                                                         at(r + 1, c + 1), at(r + 1, c)});
            }
        break;
    }
    case MeshKind::Cone: {
        // Side normals lean up by the slope: height 1, radius 0.5.
        Vec3 n = (Vec3{1, 0.5f, 0}).normalized();
        // The side climbs along (-0.5, 1), which is perpendicular to (1, 0.5). The tip is stored
        // once per column, each copy with its own side's normal, so shading stays smooth up to the
        // point.
        lathe(mesh, {{0.5f, -0.5f, n.x, n.y}, {0, 0.5f, n.x, n.y}}, seg);
        lathe(mesh, disc(0.5f, -0.5f, -1), seg);
        break;
    }
    case MeshKind::Torus:
        torus(mesh, seg, rings);
        break;
    case MeshKind::Count:
        break;
    }
    // Must come after the last part is appended, since it rewrites the whole index list.
    orient(mesh);
    return mesh;
}

MeshData faceted(const MeshData& mesh) {
    MeshData out;
    out.vertices.reserve(mesh.indices.size());
    out.indices.reserve(mesh.indices.size());
    for (std::size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
        const Vec3 &a = mesh.vertices[mesh.indices[i]].position,
                   &b = mesh.vertices[mesh.indices[i + 1]].position,
                   &c = mesh.vertices[mesh.indices[i + 2]].position;
        // Counter-clockwise from outside, so the cross product points out.
        Vec3 n = cross(b - a, c - a).normalized();
        for (const Vec3& p : {a, b, c}) {
            // The index is the vertex count before the push, so it names the vertex added next. No
            // vertex is shared: a box's 12 triangles give 36.
            out.indices.push_back(static_cast<std::uint16_t>(out.vertices.size()));
            out.vertices.push_back({p, n});
        }
    }
    return out;
}

bool alreadyFaceted(MeshKind kind) {
    // A surface's normals come from its waves, never from facets.
    return kind == MeshKind::Box || kind == MeshKind::Plane || kind == MeshKind::Surface;
}

// Distance from the origin to the farthest point, rounded up where it is irrational so the sphere
// still encloses the corners. The box has sqrt(0.75), about 0.8660; the cylinder's rim sqrt(0.25 +
// 1), about 1.1180; the torus 0.5 + 0.15.
float meshBoundingRadius(MeshKind kind) {
    switch (kind) {
    case MeshKind::Box:
        return 0.8661f;
    case MeshKind::Sphere:
        return 0.5f;
    case MeshKind::Cylinder:
        return 1.1181f;
    case MeshKind::Capsule:
        return 1.0f;
    case MeshKind::Plane:
    case MeshKind::Surface:
        return 0.7072f;
    case MeshKind::Cone:
        return 0.7072f;
    case MeshKind::Torus:
        return 0.65f;
    case MeshKind::Count:
        break;
    }
    return 1.0f;
}

} // namespace eb
