/*
 * Derives the planar faces, corners, run midpoints and loop centres of a triangle mesh and keeps
 * the result per mesh. Compute welds vertices by position and lists the triangles on each edge,
 * joins coplanar neighbours in a union-find, then chains the feature edges into runs. The visited
 * flag of an edge is shared by both run passes, so the pass from corners has to finish before what
 * is left can be taken for closed loops.
 */
#include "host/app/MeshFeatures.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <numeric>

namespace ostrana {

namespace {

constexpr double Coplanar = 1 - 1e-6; // cosine between normals of triangles of one planar face
// About 35 degrees: facets 30 degrees apart (cosine 0.866) pass as one smooth surface, facets 45
// degrees apart (0.707) show an edge.
constexpr double Crease = 0.82;       // below this cosine two faces meet at a visible edge
constexpr double Straight = -0.9;     // two runs at a vertex closer to opposite than this go on

struct Edge {
    std::vector<size_t> triangles;
    bool visited = false;
};

// Finds the representative of a set in the union-find, halving the path on the way so that later
// lookups are short.
size_t Root(std::vector<size_t>& parent, size_t i)
{
    while (parent[i] != i)
        i = parent[i] = parent[parent[i]];
    return i;
}

MeshFeatures Compute(const Mesh& mesh)
{
    MeshFeatures f;
    const size_t nv = mesh.vertices.size(), nt = mesh.triangles.size();
    // Meshes repeat vertices per face: vertices at one place are one vertex here.
    Vec3 lo, hi;
    mesh.Extent(lo, hi);
    // The welding cell scales with the mesh: a diagonal of 100 gives cells of 1e-5. The lower
    // bound keeps q above zero when all points coincide.
    double q = std::max((hi - lo).Length(), 1e-9) * 1e-7;
    std::map<std::array<long long, 3>, uint32_t> canonical;
    std::vector<uint32_t> same(nv);
    for (size_t i = 0; i < nv; ++i) {
        const Vec3& v = mesh.vertices[i];
        std::array<long long, 3> key{std::llround((v.x - lo.x) / q), std::llround((v.y - lo.y) / q),
                                     std::llround((v.z - lo.z) / q)};
        // emplace keeps the first index stored for a cell, so every vertex maps to the lowest
        // index at its place.
        same[i] = canonical.emplace(key, static_cast<uint32_t>(i)).first->second;
    }

    std::vector<Vec3> normal(nt);
    std::vector<double> area(nt, 0);
    std::map<std::pair<uint32_t, uint32_t>, Edge> edges;
    for (size_t t = 0; t < nt; ++t) {
        const auto& tri = mesh.triangles[t];
        if (tri[0] >= nv || tri[1] >= nv || tri[2] >= nv)
            continue;
        Vec3 c = (mesh.vertices[tri[1]] - mesh.vertices[tri[0]])
                     .Cross(mesh.vertices[tri[2]] - mesh.vertices[tri[0]]);
        area[t] = c.Length() / 2;
        if (area[t] <= 0)
            continue;
        normal[t] = c.Normalised();
        for (int k = 0; k < 3; ++k) {
            // Sorted, so that both directions of an edge give one key; equal ends mean that
            // welding has collapsed the edge.
            auto key = std::minmax(same[tri[k]], same[tri[(k + 1) % 3]]);
            if (key.first != key.second)
                edges[{key.first, key.second}].triangles.push_back(t);
        }
    }

    // Planar faces: triangles joined across shared edges while their normals agree.
    std::vector<size_t> parent(nt);
    std::iota(parent.begin(), parent.end(), 0);
    // The absolute cosine also joins neighbours wound in opposite directions.
    for (auto& [key, e] : edges)
        if (e.triangles.size() == 2 &&
            std::fabs(normal[e.triangles[0]].Dot(normal[e.triangles[1]])) > Coplanar)
            parent[Root(parent, e.triangles[0])] = Root(parent, e.triangles[1]);
    f.faceOfTriangle.assign(nt, -1);
    std::map<size_t, int> faceIndex;
    std::vector<double> faceArea;
    for (size_t t = 0; t < nt; ++t) {
        if (area[t] <= 0)
            continue;
        auto [it, added] = faceIndex.emplace(Root(parent, t), static_cast<int>(f.faceCentres.size()));
        if (added) {
            f.faceCentres.push_back({});
            faceArea.push_back(0);
        }
        int face = f.faceOfTriangle[t] = it->second;
        const auto& tri = mesh.triangles[t];
        Vec3 centroid = (mesh.vertices[tri[0]] + mesh.vertices[tri[1]] + mesh.vertices[tri[2]]) * (1.0 / 3);
        f.faceCentres[face] = f.faceCentres[face] + centroid * area[t];
        faceArea[face] += area[t];
    }
    // Turns the area-weighted sum into a mean: centroids at x = 0 and 4 with areas 1 and 3 give 12
    // / 4 = 3. Only triangles with an area add a face, so the divisor is above zero.
    for (size_t i = 0; i < f.faceCentres.size(); ++i)
        f.faceCentres[i] = f.faceCentres[i] * (1.0 / faceArea[i]);

    // Feature edges and the vertices they meet at.
    std::map<uint32_t, std::vector<std::pair<uint32_t, Edge*>>> around;
    for (auto& [key, e] : edges) {
        bool feature = e.triangles.size() != 2 ||
                       (f.faceOfTriangle[e.triangles[0]] != f.faceOfTriangle[e.triangles[1]] &&
                        std::fabs(normal[e.triangles[0]].Dot(normal[e.triangles[1]])) < Crease);
        if (!feature) {
            e.visited = true;
            continue;
        }
        // Map nodes do not move, so these pointers stay valid; both ends refer to one Edge and see
        // the same visited flag.
        around[key.first].push_back({key.second, &e});
        around[key.second].push_back({key.first, &e});
    }
    // Both directions lead away from v, so a straight run gives -1 and a right angle 0. A vertex
    // with one feature edge, or with three or more, is a corner whatever the angles.
    auto isCorner = [&](uint32_t v) {
        const auto& list = around[v];
        if (list.size() != 2)
            return true;
        Vec3 a = (mesh.vertices[list[0].first] - mesh.vertices[v]).Normalised();
        Vec3 b = (mesh.vertices[list[1].first] - mesh.vertices[v]).Normalised();
        return a.Dot(b) > Straight;
    };
    // Walks a run from v along the unvisited edge towards next, until a corner or the start.
    auto walk = [&](uint32_t v, uint32_t next, Edge* edge) {
        std::vector<uint32_t> run{v};
        for (;;) {
            edge->visited = true;
            run.push_back(next);
            // Each step uses up one edge, so the walk ends; a closed run has its start at both
            // ends of the list.
            if (next == v || isCorner(next))
                break;
            Edge* on = nullptr;
            uint32_t after = 0;
            for (auto& [w, e] : around[next])
                if (!e->visited) {
                    on = e;
                    after = w;
                    break;
                }
            if (!on)
                break;
            next = after;
            edge = on;
        }
        return run;
    };
    auto length = [&](const std::vector<uint32_t>& run) {
        double l = 0;
        for (size_t i = 1; i < run.size(); ++i)
            l += (mesh.vertices[run[i]] - mesh.vertices[run[i - 1]]).Length();
        return l;
    };
    for (auto& [v, list] : around) {
        if (!isCorner(v))
            continue;
        f.corners.push_back(mesh.vertices[v]);
        for (auto& [w, e] : list) {
            if (e->visited)
                continue;
            std::vector<uint32_t> run = walk(v, w, e);
            // Goes along the run to half its length: with segments of 2 and 6, half is 4, and the
            // point lies (4 - 2) / 6, a third, into the second.
            double half = length(run) / 2, gone = 0;
            for (size_t i = 1; i < run.size(); ++i) {
                const Vec3 &a = mesh.vertices[run[i - 1]], &b = mesh.vertices[run[i]];
                double l = (b - a).Length();
                if (gone + l >= half) {
                    f.edgeMidpoints.push_back(a + (b - a) * (l > 0 ? (half - gone) / l : 0));
                    break;
                }
                gone += l;
            }
        }
    }
    // What is left are closed runs without a corner: their centre, weighted by length.
    for (auto& [v, list] : around)
        for (auto& [w, e] : list) {
            if (e->visited)
                continue;
            std::vector<uint32_t> run = walk(v, w, e);
            Vec3 sum;
            double total = 0;
            for (size_t i = 1; i < run.size(); ++i) {
                const Vec3 &a = mesh.vertices[run[i - 1]], &b = mesh.vertices[run[i]];
                double l = (b - a).Length();
                // Each segment's middle counts by its length, so unevenly spaced rim vertices do
                // not pull the centre.
                sum = sum + (a + b) * (l / 2);
                total += l;
            }
            if (total > 0 && run.size() > 3)
                f.loopCentres.push_back(sum * (1 / total));
        }
    return f;
}

} // namespace

const MeshFeatures& MeshFeatures::Of(const MeshPtr& mesh)
{
    // Keyed by the mesh; an entry whose mesh has gone is computed again for the next one there.
    static std::map<const Mesh*, std::pair<std::weak_ptr<const Mesh>, MeshFeatures>> cache;
    auto it = cache.find(mesh.get());
    // The weak pointer does not keep the mesh alive; it tells a living mesh from a new one at a
    // reused address.
    if (it != cache.end() && !it->second.first.expired())
        return it->second.second;
    auto& slot = cache[mesh.get()];
    slot = {mesh, Compute(*mesh)};
    return slot.second;
}

} // namespace ostrana
