// A body's triangles handed over in pieces come out as an indexed mesh within the budget.
#include "splinta/engine/autoexplode/MeshReducer.h"

#include "host/core/Mesh.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// The mesh's triangles as a soup, 9 doubles each, as the host hands them over.
std::vector<double> Soup(const ostrana::Mesh& mesh)
{
    // Indices are dropped and a corner is written again for each triangle that uses it, so whoever
    // reads the soup has to find the shared corners itself.
    std::vector<double> soup;
    for (const auto& t : mesh.triangles)
        for (uint32_t k : t) {
            soup.push_back(mesh.vertices[k].x);
            soup.push_back(mesh.vertices[k].y);
            soup.push_back(mesh.vertices[k].z);
        }
    return soup;
}

// Returns the three lows in slots 0 to 2 and the three highs in slots 3 to 5. The start values are
// inverted so that the first vertex replaces them all; a mesh without vertices keeps them and so
// fails the extent checks.
std::array<double, 6> Extent(const ReducedMesh_t& m)
{
    std::array<double, 6> e{1e300, 1e300, 1e300, -1e300, -1e300, -1e300};
    for (const auto& v : m.vertices)
        for (int k = 0; k < 3; ++k) {
            e[k] = std::min(e[k], v[k]);
            e[3 + k] = std::max(e[3 + k], v[k]);
        }
    return e;
}

} // namespace

TEST(MeshReducer, KeepsASmallBodyExactlyAndBoundsALargeOne)
{
    struct Case {
        const char* what;
        ostrana::MeshPtr mesh;
        size_t budget;
        size_t chunk; // triangles per piece
        bool reduced;
    };
    const std::vector<Case> cases = {
        {"a box under the budget, in one piece", ostrana::MakeBox(10, 20, 30), 100, 1000, false},
        {"a tube under the budget, a triangle at a time", ostrana::MakeCylinder(20, 50, 64, 10), 2000, 1,
         false},
        {"a fine tube over the budget, in pieces", ostrana::MakeCylinder(20, 50, 4000, 10), 600, 777, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<double> soup = Soup(*c.mesh);
        const size_t count = soup.size() / 9;
        CMeshReducer reducer(100, c.budget);
        // The last piece holds only what is left: 2000 triangles in pieces of 777 would go in as
        // 777, 777 and 446. A piece size above the count hands everything over at once.
        for (size_t first = 0; first < count; first += c.chunk)
            reducer.Add(soup.data() + 9 * first, std::min(c.chunk, count - first));
        EXPECT_EQ(reducer.Reduced(), c.reduced);
        const ReducedMesh_t m = reducer.Take();
        EXPECT_LE(m.triangles.size(), c.budget);
        if (!c.reduced) {
            // Shared corners are merged, nothing else changes.
            EXPECT_EQ(m.triangles.size(), c.mesh->triangles.size());
            // The soup carries three corners per triangle, so getting back the source's own vertex
            // count shows that repeated corners were joined and that no distinct ones were.
            EXPECT_EQ(m.vertices.size(), c.mesh->vertices.size());
        } else {
            // A lower bound as well as an upper one, since a mesh collapsed to almost nothing
            // would also meet the budget. With a budget of 600, more than 150 triangles must
            // remain.
            EXPECT_GT(m.triangles.size(), c.budget / 4) << "the shape keeps some detail";
        }
        // The extent stays within a few cells of the original.
        ostrana::Vec3 lo, hi;
        c.mesh->Extent(lo, hi);
        const std::array<double, 6> e = Extent(m);
        // An unreduced mesh must keep its coordinates to within rounding, while a reduced one may
        // have its corners shifted.
        const double tolerance = c.reduced ? 5.0 : 1e-9;
        EXPECT_NEAR(e[0], lo.x, tolerance);
        EXPECT_NEAR(e[1], lo.y, tolerance);
        EXPECT_NEAR(e[2], lo.z, tolerance);
        EXPECT_NEAR(e[3], hi.x, tolerance);
        EXPECT_NEAR(e[4], hi.y, tolerance);
        EXPECT_NEAR(e[5], hi.z, tolerance);
    }
}
