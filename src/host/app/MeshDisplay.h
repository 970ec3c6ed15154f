// What a view derives from a mesh once, to draw it: its crease and border edges, and per triangle
// corner the normal of the smooth surface there (faces meeting at a crease keep their own).
#pragma once

#include "host/core/Mesh.h"

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace ostrana {

struct MeshDisplay {
    std::vector<std::pair<uint32_t, uint32_t>> edges; // vertex indices
    std::vector<std::array<Vec3, 3>> normals;         // per triangle, in body coordinates

    static MeshDisplay Of(const Mesh& mesh);
};

} // namespace ostrana
