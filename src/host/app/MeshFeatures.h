// What a user sees of a body's triangle mesh as its shape: planar faces (coplanar triangles joined
// along shared edges) with their centres, and the feature edges where faces meet at a crease or the
// mesh ends, chained into runs between corners. A closed run without corners (the rim of a hole or
// a shaft's end) offers its centre. Everything is in body coordinates; computed once per mesh.
#pragma once

#include "host/core/Mesh.h"

#include <vector>

namespace ostrana {

struct MeshFeatures {
    std::vector<int> faceOfTriangle; // planar face index per triangle (-1: degenerate)
    std::vector<Vec3> faceCentres;   // area-weighted centre per planar face
    std::vector<Vec3> corners;       // where feature edges turn sharply or three meet
    std::vector<Vec3> edgeMidpoints; // half way along each run between two corners
    std::vector<Vec3> loopCentres;   // centre of each closed run without corners

    // Shared per mesh while the mesh lives.
    static const MeshFeatures& Of(const MeshPtr& mesh);
};

} // namespace ostrana
