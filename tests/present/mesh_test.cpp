/*
 * Builds the listed mesh kinds and checks their geometry, first as buildMesh returns them and then
 * after faceted() has given the triangles flat normals. Both tests run once for each row of the
 * table at the end, which pairs a kind with the corners of its expected bounding box. Winding is
 * judged by the cross product of two triangle edges, compared with the vertex normals.
 */
#include "platform/render/meshes.hpp"
#include "tests/support/param_name.hpp"

#include <gtest/gtest.h>

namespace eb {
namespace {

struct Bounds {
    MeshKind kind;
    const char* name;
    Vec3 lo, hi;
};
// GoogleTest finds this by argument lookup and prints the name in failure messages instead of the
// raw bytes of the struct.
void PrintTo(const Bounds& c, std::ostream* os) {
    *os << c.name;
}

class BuiltInMesh : public ::testing::TestWithParam<Bounds> {};

// Sizes are what content relies on; outward winding is what culling relies on.
TEST_P(BuiltInMesh, HasTheDocumentedSizeAndFacesOutward) {
    const Bounds& b = GetParam();
    MeshData m = buildMesh(b.kind);
    ASSERT_FALSE(m.indices.empty());
    ASSERT_EQ(m.indices.size() % 3, 0u);
    // The box starts inside out, so the first vertex replaces both corners whatever its sign.
    Vec3 lo{1e9f, 1e9f, 1e9f}, hi{-1e9f, -1e9f, -1e9f};
    for (const MeshVertex& v : m.vertices) {
        EXPECT_NEAR(v.normal.length(), 1.0f, 1e-4f);
        lo = {std::min(lo.x, v.position.x), std::min(lo.y, v.position.y), std::min(lo.z, v.position.z)};
        hi = {std::max(hi.x, v.position.x), std::max(hi.y, v.position.y), std::max(hi.z, v.position.z)};
    }
    for (float Vec3::*axis : {&Vec3::x, &Vec3::y, &Vec3::z}) {
        EXPECT_NEAR(lo.*axis, b.lo.*axis, 1e-3f) << b.name;
        EXPECT_NEAR(hi.*axis, b.hi.*axis, 1e-3f) << b.name;
    }
    for (std::size_t i = 0; i < m.indices.size(); i += 3) {
        ASSERT_LT(m.indices[i + 2], m.vertices.size());
        const MeshVertex &a = m.vertices[m.indices[i]], &v1 = m.vertices[m.indices[i + 1]],
                         &v2 = m.vertices[m.indices[i + 2]];
        // Swapping two corners turns the cross product round and makes the dot product negative. A
        // triangle without area gives zero and fails too, because the comparison is strict.
        Vec3 face = cross(v1.position - a.position, v2.position - a.position);
        ASSERT_GT(dot(face, a.normal + v1.normal + v2.normal), 0) << b.name << " triangle " << i / 3;
    }
}

// Flat shading is lit per vertex, so every corner must carry its own
// triangle's outward face normal, on the same surface as the smooth mesh.
TEST_P(BuiltInMesh, FacetedCornersCarryTheirFacesOutwardNormal) {
    const Bounds& b = GetParam();
    // The faceted mesh is made from this same smooth mesh, so index i names the same corner of the
    // same triangle in both; the comparisons below rely on that order.
    MeshData smooth = buildMesh(b.kind, 1), m = faceted(smooth);
    ASSERT_EQ(m.indices.size(), smooth.indices.size());
    for (std::size_t i = 0; i < m.indices.size(); i += 3) {
        const MeshVertex &a = m.vertices[m.indices[i]], &v1 = m.vertices[m.indices[i + 1]],
                         &v2 = m.vertices[m.indices[i + 2]];
        EXPECT_EQ(a.position.x, smooth.vertices[smooth.indices[i]].position.x);
        // Normalized so that the dot product with a unit normal is 1 only when both point the same
        // way.
        Vec3 face = cross(v1.position - a.position, v2.position - a.position).normalized();
        for (const MeshVertex* v : {&a, &v1, &v2})
            ASSERT_NEAR(dot(v->normal, face), 1.0f, 1e-4f) << b.name << " triangle " << i / 3;
        const MeshVertex& s = smooth.vertices[smooth.indices[i]];
        // The smooth normal is the independent reference for outward. A faceted normal that merely
        // agreed with its own winding would pass the check above even if both pointed inward.
        ASSERT_GT(dot(face, s.normal), 0) << b.name << " triangle " << i / 3 << " faces inward";
    }
}

// The torus reaches 0.65 sideways and 0.15 up, which fits a ring of radius 0.5 with a tube of
// radius 0.15. The plane has no height, so its y bounds are both 0.
INSTANTIATE_TEST_SUITE_P(
    Kinds, BuiltInMesh,
    ::testing::Values(Bounds{MeshKind::Box, "box", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
                      Bounds{MeshKind::Sphere, "sphere", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
                      Bounds{MeshKind::Cylinder, "cylinder", {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}},
                      Bounds{MeshKind::Capsule, "capsule", {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}},
                      Bounds{MeshKind::Plane, "plane", {-0.5f, 0, -0.5f}, {0.5f, 0, 0.5f}},
                      Bounds{MeshKind::Cone, "cone", {-0.5f, -0.5f, -0.5f}, {0.5f, 0.5f, 0.5f}},
                      Bounds{MeshKind::Torus, "torus", {-0.65f, -0.15f, -0.65f}, {0.65f, 0.15f, 0.65f}}),
    ebtest::ParamName());

} // namespace
} // namespace eb
