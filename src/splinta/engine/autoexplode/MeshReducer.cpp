/*
 * Merges a stream of triangles into an indexed mesh by snapping their corners to grid cells. Add
 * sends each corner through VertexOf, which finds or opens the cell's vertex, and AddTriangle then
 * keeps the triangle unless it is degenerate or known. As soon as the budget is exceeded, Coarsen
 * enlarges the cell and feeds the kept mesh through the same two methods again. Vertex indices are
 * positions in m_sums and m_counts, so these two, m_cells, m_triangles and m_seen must be renewed
 * together.
 */
#include "splinta/engine/autoexplode/MeshReducer.h"

#include <algorithm>
#include <cmath>

namespace {
// Points closer than this share of the body's size count as one point before any reduction.
constexpr double kWeldShare = 1e-9;
// How much a cell grows each time the kept mesh is over the budget.
constexpr double kGrowth = 1.6;
} // namespace

size_t CMeshReducer::KeyHash::operator()(const Key& k) const
{
    uint64_t h = static_cast<uint64_t>(k.x) * 0x9E3779B97F4A7C15ull;
    h ^= static_cast<uint64_t>(k.y) * 0xC2B2AE3D27D4EB4Full + (h << 6) + (h >> 2);
    h ^= static_cast<uint64_t>(k.z) * 0x165667B19E3779F9ull + (h << 6) + (h >> 2);
    return static_cast<size_t>(h ^ (h >> 32));
}

size_t CMeshReducer::TriHash::operator()(const std::array<uint32_t, 3>& t) const
{
    uint64_t h = t[0];
    h = h * 0x9E3779B97F4A7C15ull + t[1];
    h = h * 0x9E3779B97F4A7C15ull + t[2];
    return static_cast<size_t>(h ^ (h >> 29));
}

CMeshReducer::CMeshReducer(double extentDiagonal, size_t budget)
    : m_cell(std::max(extentDiagonal, 1e-12) * kWeldShare), m_budget(std::max<size_t>(budget, 12))
{}

uint32_t CMeshReducer::VertexOf(const double* p, uint32_t weight)
{
    // floor rather than a plain cast, which would round towards zero and make the cells around the
    // origin twice as wide.
    const Key k{static_cast<int64_t>(std::floor(p[0] / m_cell)),
                static_cast<int64_t>(std::floor(p[1] / m_cell)),
                static_cast<int64_t>(std::floor(p[2] / m_cell))};
    // The new index is the size of m_sums before the push below, so map and arrays agree.
    auto [it, added] = m_cells.try_emplace(k, static_cast<uint32_t>(m_sums.size()));
    if (added) {
        m_sums.push_back({0, 0, 0});
        m_counts.push_back(0);
    }
    auto& s = m_sums[it->second];
    for (int i = 0; i < 3; ++i)
        s[i] += p[i] * weight;
    m_counts[it->second] += weight;
    return it->second;
}

void CMeshReducer::AddTriangle(uint32_t a, uint32_t b, uint32_t c)
{
    // Corners that fell into one cell leave a line or a point, which has no area.
    if (a == b || b == c || a == c)
        return;
    // Sorting only serves the comparison: the same three corners in another order or winding are a
    // duplicate, and the winding that came first is kept.
    std::array<uint32_t, 3> sorted{a, b, c};
    std::sort(sorted.begin(), sorted.end());
    if (m_seen.insert(sorted).second)
        m_triangles.push_back({a, b, c});
}

void CMeshReducer::Add(const double* corners, size_t count)
{
    for (size_t t = 0; t < count; ++t) {
        const double* p = corners + 9 * t;
        // One NaN or infinite coordinate makes the sum non-finite, so the triangle is dropped
        // before its value reaches the cast to an integer or a vertex's mean.
        if (!std::isfinite(p[0] + p[1] + p[2] + p[3] + p[4] + p[5] + p[6] + p[7] + p[8]))
            continue;
        const uint32_t a = VertexOf(p), b = VertexOf(p + 3), c = VertexOf(p + 6);
        AddTriangle(a, b, c);
        if (m_triangles.size() > m_budget)
            Coarsen();
    }
}

void CMeshReducer::Coarsen()
{
    while (m_triangles.size() > m_budget) {
        if (!m_reduced) {
            // The first reduction: a cell from the mesh's own spread, so that about the budget's
            // share of vertices stays: a surface of n cells holds about 2n triangles.
            double lo[3] = {1e300, 1e300, 1e300}, hi[3] = {-1e300, -1e300, -1e300};
            for (size_t i = 0; i < m_sums.size(); ++i)
                for (int k = 0; k < 3; ++k) {
                    const double v = m_sums[i][k] / m_counts[i];
                    lo[k] = std::min(lo[k], v);
                    hi[k] = std::max(hi[k], v);
                }
            const double area = 2 * ((hi[0] - lo[0]) * (hi[1] - lo[1]) + (hi[1] - lo[1]) * (hi[2] - lo[2]) +
                                     (hi[2] - lo[2]) * (hi[0] - lo[0]));
            // For a unit cube the area is 6; a budget of 1200 gives sqrt(12 / 1200) = 0.1, hence
            // about 600 cells and 1200 triangles. The cell is not allowed to shrink.
            m_cell = std::max(m_cell, std::sqrt(2.0 * area / static_cast<double>(m_budget)));
            m_reduced = true;
        } else {
            m_cell *= kGrowth;
        }
        std::vector<std::array<double, 3>> points(m_sums.size());
        // The counts travel with the means, so a vertex stays the mean of all its original points:
        // three points at 1 merged with one at 5 give 8 / 4 = 2, not 3.
        std::vector<uint32_t> weights = m_counts;
        for (size_t i = 0; i < m_sums.size(); ++i)
            for (int k = 0; k < 3; ++k)
                points[i][k] = m_sums[i][k] / m_counts[i];
        std::vector<std::array<uint32_t, 3>> old;
        old.swap(m_triangles);
        m_cells.clear();
        m_sums.clear();
        m_counts.clear();
        m_seen.clear();
        std::vector<uint32_t> map(points.size());
        for (size_t i = 0; i < points.size(); ++i)
            map[i] = VertexOf(points[i].data(), weights[i]);
        // Triangles that collapse or coincide under the new cells drop out here, which is what
        // brings the number down.
        for (const auto& t : old)
            AddTriangle(map[t[0]], map[t[1]], map[t[2]]);
    }
}

ReducedMesh_t CMeshReducer::Take()
{
    ReducedMesh_t mesh;
    // Vertices whose triangles were dropped are still handed over, so some may belong to no
    // triangle.
    mesh.vertices.resize(m_sums.size());
    for (size_t i = 0; i < m_sums.size(); ++i)
        for (int k = 0; k < 3; ++k)
            mesh.vertices[i][k] = m_sums[i][k] / m_counts[i];
    mesh.triangles.swap(m_triangles);
    m_cells.clear();
    m_sums.clear();
    m_counts.clear();
    m_seen.clear();
    return mesh;
}
