/*
 * Computes the bounding box of a mesh and builds boxes, cylinders, gears and bolts. All shapes but
 * the box are outlines in the xy plane that Extrude gives walls and caps. With positive sizes,
 * triangles run counter-clockwise seen from outside, and new ones must do the same.
 */
#include "host/core/Mesh.h"

#include <algorithm>
#include <cmath>

namespace ostrana {

void Mesh::Extent(Vec3& min, Vec3& max) const
{
    // A mesh without vertices gives a box of zero size at the origin.
    if (vertices.empty()) {
        min = max = Vec3{};
        return;
    }
    // The box is worked out once and reused while the vertex array keeps its address and its
    // count.
    if (extentOf != vertices.data() || extentCount != vertices.size()) {
        Vec3 lo = vertices.front(), hi = vertices.front();
        for (const Vec3& v : vertices) {
            lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
            hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
        }
        extentMin = lo;
        extentMax = hi;
        extentOf = vertices.data();
        extentCount = vertices.size();
    }
    min = extentMin;
    max = extentMax;
}

namespace {

constexpr double Pi = 3.14159265358979323846;

uint32_t Add(Mesh& m, Vec3 v)
{
    m.vertices.push_back(v);
    return static_cast<uint32_t>(m.vertices.size() - 1);
}

// Extrudes a closed outline (counter-clockwise, in the xy plane) from z0 to z1. With an inner
// outline of the same point count the caps become rings; without one they are fans.
void Extrude(Mesh& m, const std::vector<Vec2>& outer, const std::vector<Vec2>& inner, double z0, double z1)
{
    // Vertices are appended ring by ring and indices start from each ring's first one, so a mesh
    // can take several extrusions. In an empty mesh with n = 4, the outer rings start at 0 and 4,
    // the inner ones at 8 and 12.
    const uint32_t n = static_cast<uint32_t>(outer.size());
    auto ring = [&](const std::vector<Vec2>& pts, double z) {
        uint32_t first = static_cast<uint32_t>(m.vertices.size());
        for (const Vec2& p : pts)
            Add(m, {p.x, p.y, z});
        return first;
    };
    uint32_t ob = ring(outer, z0), ot = ring(outer, z1);
    for (uint32_t i = 0; i < n; ++i) {
        // Wraps round to 0 after the last point, which closes the outline.
        uint32_t j = (i + 1) % n;
        m.triangles.push_back({ob + i, ob + j, ot + j});
        m.triangles.push_back({ob + i, ot + j, ot + i});
    }
    if (inner.size() == outer.size()) {
        uint32_t ib = ring(inner, z0), it = ring(inner, z1);
        for (uint32_t i = 0; i < n; ++i) {
            uint32_t j = (i + 1) % n;
            m.triangles.push_back({ib + j, ib + i, it + i});
            m.triangles.push_back({ib + j, it + i, it + j});
            m.triangles.push_back({ot + i, ot + j, it + j}); // top ring
            m.triangles.push_back({ot + i, it + j, it + i});
            m.triangles.push_back({ob + j, ob + i, ib + i}); // bottom ring
            m.triangles.push_back({ob + j, ib + i, ib + j});
        }
    } else {
        // The fans start from the z axis, so the outline has to surround it.
        uint32_t cb = Add(m, {0, 0, z0}), ct = Add(m, {0, 0, z1});
        for (uint32_t i = 0; i < n; ++i) {
            uint32_t j = (i + 1) % n;
            m.triangles.push_back({ct, ot + i, ot + j});
            m.triangles.push_back({cb, ob + j, ob + i});
        }
    }
}

std::vector<Vec2> Circle(double r, int segments)
{
    std::vector<Vec2> pts;
    for (int i = 0; i < segments; ++i) {
        double a = 2 * Pi * i / segments;
        pts.push_back({r * std::cos(a), r * std::sin(a)});
    }
    return pts;
}

} // namespace

MeshPtr MakeBox(double sx, double sy, double sz)
{
    auto m = std::make_shared<Mesh>();
    // The bits of the corner number choose the coordinates: corner 5 is 1 + 4, hence (sx, 0, sz).
    for (int i = 0; i < 8; ++i)
        m->vertices.push_back({(i & 1) ? sx : 0, (i & 2) ? sy : 0, (i & 4) ? sz : 0});
    const uint32_t faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                  {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    for (auto& f : faces) {
        m->triangles.push_back({f[0], f[1], f[2]});
        m->triangles.push_back({f[0], f[2], f[3]});
    }
    return m;
}

MeshPtr MakeCylinder(double radius, double length, int segments, double innerRadius)
{
    auto m = std::make_shared<Mesh>();
    segments = std::max(segments, 3);
    // An inner radius of 0 or less gives a solid cylinder. Both circles need the same segment
    // count, or Extrude would ignore the inner one.
    Extrude(*m, Circle(radius, segments),
            innerRadius > 0 ? Circle(innerRadius, segments) : std::vector<Vec2>{}, 0, length);
    return m;
}

MeshPtr MakeGear(int teeth, double rootRadius, double tipRadius, double width, double boreRadius)
{
    auto m = std::make_shared<Mesh>();
    teeth = std::max(teeth, 3);
    std::vector<Vec2> outline;
    std::vector<Vec2> bore;
    // Four outline points per tooth: root, flank up, tip, flank down.
    const double radii[4] = {rootRadius, tipRadius, tipRadius, rootRadius};
    // Fractions of one tooth's pitch: with 10 teeth a pitch is 36 degrees, and the tip runs from
    // 10.8 to 18. The bore uses the same angles, so its points pair up with the outline's.
    const double phase[4] = {0.0, 0.3, 0.5, 0.8};
    for (int t = 0; t < teeth; ++t)
        for (int k = 0; k < 4; ++k) {
            double a = 2 * Pi * (t + phase[k]) / teeth;
            outline.push_back({radii[k] * std::cos(a), radii[k] * std::sin(a)});
            bore.push_back({boreRadius * std::cos(a), boreRadius * std::sin(a)});
        }
    Extrude(*m, outline, boreRadius > 0 ? bore : std::vector<Vec2>{}, 0, width);
    return m;
}

MeshPtr MakeBolt(double shankRadius, double shankLength, double headRadius, double headHeight)
{
    auto m = std::make_shared<Mesh>();
    // The six-sided head stands on z = 0 and the shank hangs below it. They are two closed bodies
    // that share no vertices: 14 for the head and 26 for the shank.
    Extrude(*m, Circle(headRadius, 6), {}, 0, headHeight);
    Extrude(*m, Circle(shankRadius, 12), {}, -shankLength, 0);
    return m;
}

} // namespace ostrana
