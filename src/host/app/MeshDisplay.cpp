#include "host/app/MeshDisplay.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace ostrana {

MeshDisplay MeshDisplay::Of(const Mesh& mesh)
{
    // Vertices at the same place are one vertex here: meshes repeat them per face.
    Vec3 lo, hi;
    mesh.Extent(lo, hi);
    double q = std::max((hi - lo).Length(), 1e-9) * 1e-7;
    std::map<std::array<long long, 3>, uint32_t> canonical;
    std::vector<uint32_t> same(mesh.vertices.size());
    for (size_t i = 0; i < mesh.vertices.size(); ++i) {
        const Vec3& v = mesh.vertices[i];
        // Measured from the extent's corner, so that the numbers stay within 1e7 steps.
        std::array<long long, 3> key{std::llround((v.x - lo.x) / q), std::llround((v.y - lo.y) / q),
                                     std::llround((v.z - lo.z) / q)};
        same[i] = canonical.emplace(key, static_cast<uint32_t>(i)).first->second;
    }
    constexpr double Crease = 0.82; // cosine of about 35 degrees
    struct Side {
        size_t first = 0; // triangle that met the edge first
        int count = 0;
        uint32_t a = 0, b = 0;
        bool crease = false;
    };
    MeshDisplay info;
    std::vector<Vec3> faceNormal(mesh.triangles.size());
    std::vector<bool> valid(mesh.triangles.size(), false);
    std::map<std::pair<uint32_t, uint32_t>, Side> sides;
    std::vector<std::vector<size_t>> around(mesh.vertices.size()); // triangles at a canonical vertex
    for (size_t t = 0; t < mesh.triangles.size(); ++t) {
        const auto& tri = mesh.triangles[t];
        if (tri[0] >= same.size() || tri[1] >= same.size() || tri[2] >= same.size())
            continue;
        valid[t] = true;
        const Vec3 &p0 = mesh.vertices[tri[0]], &p1 = mesh.vertices[tri[1]], &p2 = mesh.vertices[tri[2]];
        faceNormal[t] = (p1 - p0).Cross(p2 - p0).Normalised();
        for (int k = 0; k < 3; ++k) {
            around[same[tri[k]]].push_back(t);
            uint32_t a = tri[k], b = tri[(k + 1) % 3];
            auto key = std::minmax(same[a], same[b]);
            Side& s = sides[{key.first, key.second}];
            if (s.count == 0) {
                s.first = t;
                s.a = a;
                s.b = b;
            } else if (std::fabs(faceNormal[s.first].Dot(faceNormal[t])) < Crease) {
                s.crease = true;
            }
            ++s.count;
        }
    }
    for (const auto& [key, s] : sides)
        if (s.count == 1 || s.crease)
            info.edges.push_back({s.a, s.b});
    // A corner's normal: the faces at that vertex that meet its own face smoothly, turned to agree
    // with it (windings may differ).
    info.normals.resize(mesh.triangles.size());
    for (size_t t = 0; t < mesh.triangles.size(); ++t) {
        if (!valid[t])
            continue;
        for (int k = 0; k < 3; ++k) {
            Vec3 sum;
            for (size_t u : around[same[mesh.triangles[t][k]]]) {
                double d = faceNormal[u].Dot(faceNormal[t]);
                if (std::fabs(d) >= Crease)
                    sum = sum + faceNormal[u] * (d < 0 ? -1.0 : 1.0);
            }
            info.normals[t][k] = sum.Length() > 1e-12 ? sum.Normalised() : faceNormal[t];
        }
    }
    return info;
}

} // namespace ostrana
