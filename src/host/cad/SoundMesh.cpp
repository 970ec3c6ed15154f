/*
 * Filters imported geometry with one test for a coordinate: finite and within MaxCoordinate.
 * KeepSoundTriangles first finds out whether anything has to go and returns early if not;
 * otherwise it builds new vertex and triangle lists and swaps them in at the end. SoundPlacement
 * puts the same test to the translation and asks only for finite numbers elsewhere.
 */
#include "host/cad/SoundMesh.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace ostrana::cad {

namespace {
bool Sound(double v)
{
    return std::isfinite(v) && std::fabs(v) <= MaxCoordinate;
}
} // namespace

size_t KeepSoundTriangles(Mesh& mesh)
{
    const size_t n = mesh.vertices.size();
    std::vector<uint8_t> good(n);
    bool allGood = true;
    for (size_t i = 0; i < n; ++i) {
        const Vec3& v = mesh.vertices[i];
        good[i] = Sound(v.x) && Sound(v.y) && Sound(v.z);
        allGood = allGood && good[i];
    }
    const auto keeps = [&](const std::array<uint32_t, 3>& t) {
        // The range tests come first because good has just n entries.
        return t[0] < n && t[1] < n && t[2] < n && good[t[0]] && good[t[1]] && good[t[2]];
    };
    // One bad vertex forces the rebuild even if no triangle uses it, so 0 can be returned for a
    // mesh that lost vertices.
    bool allKept = allGood;
    for (size_t i = 0; allKept && i < mesh.triangles.size(); ++i)
        allKept = keeps(mesh.triangles[i]);
    if (allKept)
        return 0;
    // Renumber the vertices the kept triangles use, in their order.
    std::vector<uint32_t> to(n, UINT32_MAX);
    std::vector<Vec3> vertices;
    std::vector<std::array<uint32_t, 3>> triangles;
    for (const auto& t : mesh.triangles) {
        if (!keeps(t))
            continue;
        std::array<uint32_t, 3> r;
        for (int k = 0; k < 3; ++k) {
            // UINT32_MAX marks a vertex not yet copied. If {3, 0, 2} is the first kept triangle,
            // vertices 3, 0 and 2 become 0, 1 and 2, and a later use of 2 finds its new number.
            if (to[t[k]] == UINT32_MAX) {
                to[t[k]] = static_cast<uint32_t>(vertices.size());
                vertices.push_back(mesh.vertices[t[k]]);
            }
            r[k] = to[t[k]];
        }
        triangles.push_back(r);
    }
    const size_t dropped = mesh.triangles.size() - triangles.size();
    mesh.vertices = std::move(vertices);
    mesh.triangles = std::move(triangles);
    return dropped;
}

bool SoundPlacement(const Mat4& placement)
{
    for (const auto& row : placement.m)
        for (double v : row)
            if (!std::isfinite(v))
                return false;
    return Sound(placement.m[0][3]) && Sound(placement.m[1][3]) && Sound(placement.m[2][3]);
}

} // namespace ostrana::cad
