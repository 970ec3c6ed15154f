// Triangle mesh of a 3D body in the body's own coordinates, and the tessellators the sample
// generator uses. Meshes are immutable once built and shared between entities and undo steps.
#pragma once

#include "host/core/Geometry.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace ostrana {

struct Mesh {
    std::vector<Vec3> vertices;
    std::vector<std::array<uint32_t, 3>> triangles;

    // Bounding box of the vertices; both corners zero for an empty mesh. Worked out once and kept
    // (a module asks for it for every body it finds again); a vertex list that has since grown or
    // moved is measured afresh.
    void Extent(Vec3& min, Vec3& max) const;

    mutable const Vec3* extentOf = nullptr; // the vertex list the kept extent is for, and its size
    mutable size_t extentCount = 0;
    mutable Vec3 extentMin, extentMax;
};

using MeshPtr = std::shared_ptr<const Mesh>;

// Axis-aligned box from (0, 0, 0) to (sx, sy, sz).
MeshPtr MakeBox(double sx, double sy, double sz);
// Cylinder on the z axis from z = 0 to z = length, optionally hollow (innerRadius > 0).
MeshPtr MakeCylinder(double radius, double length, int segments, double innerRadius = 0);
// Spur gear blank on the z axis: a prism over a toothed outline.
MeshPtr MakeGear(int teeth, double rootRadius, double tipRadius, double width, double boreRadius);
// Hexagon-headed bolt along the z axis: head at z = 0..head height, shank below (negative z).
MeshPtr MakeBolt(double shankRadius, double shankLength, double headRadius, double headHeight);

} // namespace ostrana
