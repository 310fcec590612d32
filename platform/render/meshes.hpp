#pragma once
// Geometry of the built-in meshes (sizes are listed with MeshKind).
#include "platform/render/draw_list.hpp"

#include <cstdint>
#include <vector>

namespace eb {

struct MeshVertex {
    Vec3 position;
    Vec3 normal;
};

struct MeshData {
    std::vector<MeshVertex> vertices;
    std::vector<std::uint16_t> indices; // triangles, counter-clockwise seen from outside
};

// Curved meshes come in detail levels: 0 is the finest, for things near the
// camera; each further level has about half the segments.
inline constexpr int kMeshDetailLevels = 3;
MeshData buildMesh(MeshKind kind, int detail = 0);

// The same surface with one normal per triangle (the faceted look): every
// triangle gets vertices of its own, so lighting per vertex is exact per face.
MeshData faceted(const MeshData& mesh);
// Kinds whose built mesh has flat faces already.
bool alreadyFaceted(MeshKind kind);

// Radius of a sphere around the origin that holds the unit mesh.
float meshBoundingRadius(MeshKind kind);

} // namespace eb
