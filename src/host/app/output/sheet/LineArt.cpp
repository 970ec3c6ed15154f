/*
 * Turns placed meshes into line drawings on the camera's view plane, split into visible and hidden
 * segments, with an anchor point per body for labels. DrawLineArt measures the projected extent,
 * rasterises all the bodies into a buffer of depths and body indices, and only then tests edges
 * against it, since any body may cover another's edge. Edges come from EdgesOf, once per mesh,
 * while the choice of outline edges is made again for each body because it depends on its
 * placement. The anchors are read from the same buffer at the end.
 */
#include "host/app/output/sheet/LineArt.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <map>
#include <unordered_map>

namespace ostrana {

namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A mesh's edges as the line art needs them: vertices welded where they coincide, so that faces
// that share an edge find each other.
struct MeshEdges {
    // Edge::a and Edge::b index points, not the mesh's own vertices; f0 and f1 index normals,
    // which has one entry per triangle of the mesh.
    std::vector<Vec3> points;  // welded vertices
    std::vector<Vec3> normals; // per face (triangle), unit; zero for a degenerate one
    struct Edge {
        uint32_t a, b;
        int32_t f0, f1; // faces on either side; f1 < 0: a crease, a border or more than two faces
    };
    std::vector<Edge> features, smooth;
};

MeshEdges EdgesOf(const Mesh& mesh)
{
    MeshEdges m;
    std::map<std::array<double, 3>, uint32_t> welded;
    std::vector<uint32_t> index(mesh.vertices.size());
    for (size_t i = 0; i < mesh.vertices.size(); ++i) {
        const Vec3& v = mesh.vertices[i];
        // Only exactly equal coordinates are welded; vertices a rounding error apart stay
        // separate, and the edge between their faces then counts as two borders.
        auto [it, fresh] = welded.emplace(std::array<double, 3>{v.x, v.y, v.z}, uint32_t(m.points.size()));
        if (fresh)
            m.points.push_back(v);
        index[i] = it->second;
    }
    std::unordered_map<uint64_t, std::vector<int32_t>> faces;
    for (size_t t = 0; t < mesh.triangles.size(); ++t) {
        const auto& tri = mesh.triangles[t];
        if (tri[0] >= index.size() || tri[1] >= index.size() || tri[2] >= index.size()) {
            // A triangle with a bad index still gets an entry, so that normals[t] stays the normal
            // of triangle t.
            m.normals.push_back({});
            continue;
        }
        const uint32_t v[3] = {index[tri[0]], index[tri[1]], index[tri[2]]};
        const Vec3 n = (m.points[v[1]] - m.points[v[0]]).Cross(m.points[v[2]] - m.points[v[0]]);
        const double l = n.Length();
        // A triangle without area has no direction to compare, so it adds no edges.
        m.normals.push_back(l > 0 ? n * (1 / l) : Vec3{});
        if (l <= 0)
            continue;
        for (int k = 0; k < 3; ++k) {
            uint32_t a = v[k], b = v[(k + 1) % 3];
            if (a == b)
                continue;
            // The smaller index goes first, so both neighbours of an edge build the same key
            // although they run along it in opposite directions.
            if (a > b)
                std::swap(a, b);
            faces[(uint64_t(a) << 32) | b].push_back(int32_t(t));
        }
    }
    const double crease = std::cos(CreaseDegrees * 3.14159265358979323846 / 180);
    for (const auto& [key, f] : faces) {
        // f1 is the second face when exactly two meet here, creases included, and -1 otherwise.
        const MeshEdges::Edge e{uint32_t(key >> 32), uint32_t(key & 0xFFFFFFFF), f[0],
                                f.size() == 2 ? f[1] : -1};
        // The dot product of unit normals is the cosine of the angle between them: 1 for coplanar
        // faces, 0 for a box's edge. Neighbours must be wound alike, or a flat pair gives -1 and
        // is kept as a feature.
        if (f.size() == 2 && m.normals[f[0]].Dot(m.normals[f[1]]) >= crease)
            m.smooth.push_back(e);
        else if (f.size() != 2 || m.normals[f[0]].Dot(m.normals[f[1]]) < crease)
            m.features.push_back(e);
    }
    return m;
}

// Applies the 3x3 part only, because a normal is a direction and must not take up the translation.
Vec3 Rotate(const Mat4& m, const Vec3& v)
{
    return {m.m[0][0] * v.x + m.m[0][1] * v.y + m.m[0][2] * v.z,
            m.m[1][0] * v.x + m.m[1][1] * v.y + m.m[1][2] * v.z,
            m.m[2][0] * v.x + m.m[2][1] * v.y + m.m[2][2] * v.z};
}

// What a body's points are on the raster: view-plane position in pixels and depth.
struct Projected {
    // x and y are continuous, with y down; the centre of pixel (3, 4) is at (3.5, 4.5). Depth is
    // the distance along the camera's forward direction.
    double x, y, depth;
};

// A depth buffer that also keeps which body is in front at each pixel. Empty pixels have infinite
// depth and id -1. Depth and Id do not check their arguments, so callers must stay inside the
// raster.
class Raster {
public:
    Raster(int width, int height) : m_width(width), m_height(height)
    {
        m_depth.assign(size_t(width) * height, std::numeric_limits<float>::infinity());
        m_id.assign(size_t(width) * height, -1);
    }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    float Depth(int x, int y) const { return m_depth[size_t(y) * m_width + x]; }
    int32_t Id(int x, int y) const { return m_id[size_t(y) * m_width + x]; }

    void Triangle(const Projected& a, const Projected& b, const Projected& c, int32_t id)
    {
        const double area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
        if (std::abs(area) < 1e-12)
            return;
        const int x0 = std::max(0, int(std::floor(std::min({a.x, b.x, c.x}))));
        const int x1 = std::min(m_width - 1, int(std::ceil(std::max({a.x, b.x, c.x}))));
        const int y0 = std::max(0, int(std::floor(std::min({a.y, b.y, c.y}))));
        const int y1 = std::min(m_height - 1, int(std::ceil(std::max({a.y, b.y, c.y}))));
        // The area is signed, and dividing by it makes the weights positive inside for either
        // winding, so back faces are drawn too. For (0,0), (4,0), (0,4), the pixel centre
        // (0.5,0.5) has weights 0.75, 0.125 and 0.125.
        const double inv = 1 / area;
        for (int y = y0; y <= y1; ++y) {
            const double py = y + 0.5;
            for (int x = x0; x <= x1; ++x) {
                const double px = x + 0.5;
                const double w0 = ((b.x - px) * (c.y - py) - (b.y - py) * (c.x - px)) * inv;
                const double w1 = ((c.x - px) * (a.y - py) - (c.y - py) * (a.x - px)) * inv;
                const double w2 = 1 - w0 - w1;
                if (w0 < 0 || w1 < 0 || w2 < 0)
                    continue;
                const float d = float(w0 * a.depth + w1 * b.depth + w2 * c.depth);
                const size_t at = size_t(y) * m_width + x;
                // At equal depth the triangle drawn first keeps the pixel.
                if (d < m_depth[at]) {
                    m_depth[at] = d;
                    m_id[at] = id;
                }
            }
        }
    }

private:
    int m_width, m_height;
    std::vector<float> m_depth;
    std::vector<int32_t> m_id;
};

} // namespace

ViewPlane::ViewPlane(const Camera& camera)
    : m_eye(camera.eye), m_target(camera.target), m_perspective(camera.projection == 1)
{
    m_forward = (camera.target - camera.eye).Normalised();
    m_right = m_forward.Cross(camera.up).Normalised();
    // Recomputed from the other two axes, since the camera's up need not be perpendicular to its
    // view. It must not be parallel to it, or there is no right axis.
    m_up = m_right.Cross(m_forward);
    m_distance = std::max(1e-9, (camera.target - camera.eye).Length());
}

Vec2 ViewPlane::Project(const Vec3& p, double* depth) const
{
    const Vec3 d = p - m_eye;
    const double z = d.Dot(m_forward);
    if (depth)
        *depth = z;
    const Vec3 r = p - m_target;
    if (!m_perspective)
        return {r.Dot(m_right), r.Dot(m_up)};
    // Scaled so that the plane through the target keeps its true size, as in the parallel view.
    // With the target 10 away, a point 4 to the right at depth 20 lands at 2.
    const double s = m_distance / std::max(z, 1e-9);
    return {d.Dot(m_right) * s, d.Dot(m_up) * s};
}

Vec3 ViewPlane::ViewDirection(const Vec3& p) const
{
    return m_perspective ? (p - m_eye).Normalised() : m_forward;
}

LineArt DrawLineArt(const std::vector<LineArtBody>& bodies, const Camera& camera, int resolution,
                    LineArtTimes* times)
{
    LineArtTimes local;
    LineArtTimes& t = times ? *times : local;
    auto start = Clock::now();
    const ViewPlane plane(camera);
    LineArt art;
    // A body seen at no pixel keeps an empty anchor and a count of 0.
    art.anchors.assign(bodies.size(), std::nullopt);
    art.seenPixels.assign(bodies.size(), 0);

    // The extent first, to size the raster.
    Vec2 lo{1e300, 1e300}, hi{-1e300, -1e300};
    double nearest = 1e300, farthest = -1e300;
    for (const LineArtBody& b : bodies)
        if (b.mesh)
            for (const Vec3& v : b.mesh->vertices) {
                double depth = 0;
                const Vec2 p = plane.Project(b.placement.Apply(v), &depth);
                lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
                hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
                nearest = std::min(nearest, depth);
                farthest = std::max(farthest, depth);
            }
    // Still inverted when there was not one vertex; the art then has no lines.
    if (lo.x > hi.x)
        return art;
    art.min = lo;
    art.max = hi;
    const double span = std::max({hi.x - lo.x, hi.y - lo.y, 1e-9});
    // The longer side gets the resolution: 100 x 50 units at 2000 give k = 20 and, with the
    // border, a raster of 2004 x 1004.
    const double k = resolution / span; // pixels per world unit
    const int border = 2;
    const int width = int(std::ceil((hi.x - lo.x) * k)) + 2 * border;
    const int height = int(std::ceil((hi.y - lo.y) * k)) + 2 * border;
    Raster raster(width, height);
    // The view plane has y up and the raster y down, so y is measured from the top of the extent;
    // fromRaster undoes exactly this.
    auto toRaster = [&](const Vec3& world) {
        double depth = 0;
        const Vec2 p = plane.Project(world, &depth);
        return Projected{(p.x - lo.x) * k + border, (hi.y - p.y) * k + border, depth};
    };
    auto fromRaster = [&](double x, double y) {
        return Vec2{(x - border) / k + lo.x, hi.y - (y - border) / k};
    };

    std::unordered_map<const Mesh*, MeshEdges> edgesOf;
    std::vector<std::vector<Projected>> projected(bodies.size());
    for (size_t i = 0; i < bodies.size(); ++i) {
        const LineArtBody& b = bodies[i];
        if (!b.mesh)
            continue;
        std::vector<Projected>& p = projected[i];
        p.reserve(b.mesh->vertices.size());
        for (const Vec3& v : b.mesh->vertices)
            p.push_back(toRaster(b.placement.Apply(v)));
        // The index sent to the raster is the body's place in bodies, which the anchors use later
        // to find their body.
        for (const auto& tri : b.mesh->triangles)
            if (tri[0] < p.size() && tri[1] < p.size() && tri[2] < p.size())
                raster.Triangle(p[tri[0]], p[tri[1]], p[tri[2]], int32_t(i));
    }
    t.raster += Since(start);

    // A point is seen when nothing on the raster is clearly in front of it, at its pixel or a
    // neighbour (an edge lies on its own faces, which may be steep).
    const double pixel = 1 / k;
    // The tolerance is in world units, as depth is: at 20 pixels per unit it is 0.125 plus a small
    // share of the depth range. Less would let steep faces hide their own edges; more would let
    // edges show through thin parts.
    const double slack = 2.5 * pixel + 1e-6 * std::max(1.0, farthest - nearest);
    auto seen = [&](double x, double y, double depth) {
        const int cx = int(std::floor(x)), cy = int(std::floor(y));
        static const int around[5][2] = {{0, 0}, {1, 0}, {-1, 0}, {0, 1}, {0, -1}};
        for (const auto& o : around) {
            const int px = cx + o[0], py = cy + o[1];
            if (px < 0 || py < 0 || px >= width || py >= height)
                return true;
            if (depth <= raster.Depth(px, py) + slack)
                return true;
        }
        return false;
    };
    // An edge in runs of seen and hidden samples, one sample a pixel; a run ends half way between
    // two samples that differ.
    std::vector<char> state;
    auto segment = [&](const Projected& a, const Projected& b) {
        if (std::hypot(b.x - a.x, b.y - a.y) < 1e-3)
            return; // an edge seen end on
        // Samples are at most a pixel apart, and both ends are sampled, hence steps + 1 states.
        const int steps = std::max(1, int(std::ceil(std::hypot(b.x - a.x, b.y - a.y))));
        state.resize(size_t(steps) + 1);
        for (int s = 0; s <= steps; ++s) {
            const double f = double(s) / steps;
            state[s] = seen(a.x + f * (b.x - a.x), a.y + f * (b.y - a.y), a.depth + f * (b.depth - a.depth));
        }
        auto at = [&](double f) { return fromRaster(a.x + f * (b.x - a.x), a.y + f * (b.y - a.y)); };
        double from = 0;
        // Goes one past the last sample to close the final run; s > steps is tested first, so
        // state is not read beyond its end. With 10 steps, samples 0 to 3 seen and the rest
        // hidden, the edge is visible up to 0.35 and hidden from there.
        for (int s = 1; s <= steps + 1; ++s)
            if (s > steps || state[s] != state[s - 1]) {
                const double to = s > steps ? 1.0 : (s - 0.5) / steps;
                (state[s - 1] ? art.visible : art.hidden).push_back({at(from), at(to)});
                from = to;
            }
    };

    for (size_t i = 0; i < bodies.size(); ++i) {
        const LineArtBody& b = bodies[i];
        if (!b.mesh)
            continue;
        auto startEdges = Clock::now();
        auto found = edgesOf.find(b.mesh.get());
        if (found == edgesOf.end())
            found = edgesOf.emplace(b.mesh.get(), EdgesOf(*b.mesh)).first;
        const MeshEdges& m = found->second;
        std::vector<Projected> p;
        p.reserve(m.points.size());
        // Projected anew, because the edges index the welded points and the first pass projected
        // the mesh's own vertices.
        for (const Vec3& v : m.points)
            p.push_back(toRaster(b.placement.Apply(v)));
        std::vector<const MeshEdges::Edge*> drawn;
        drawn.reserve(m.features.size());
        for (const MeshEdges::Edge& e : m.features)
            drawn.push_back(&e);
        // A smooth edge is drawn only where it forms the outline, with one face turned to the
        // viewer and the other away: dots of -0.2 and 0.1 draw it, -0.2 and -0.1 do not.
        for (const MeshEdges::Edge& e : m.smooth) {
            const Vec3 mid = b.placement.Apply((m.points[e.a] + m.points[e.b]) * 0.5);
            const Vec3 view = plane.ViewDirection(mid);
            const double s0 = Rotate(b.placement, m.normals[e.f0]).Dot(view);
            const double s1 = Rotate(b.placement, m.normals[e.f1]).Dot(view);
            if ((s0 < 0) != (s1 < 0))
                drawn.push_back(&e);
        }
        t.edges += Since(startEdges);
        auto startVisibility = Clock::now();
        for (const MeshEdges::Edge* e : drawn)
            segment(p[e->a], p[e->b]);
        t.visibility += Since(startVisibility);
    }

    // Anchors: per body, of the pixels it is seen at with its own all around, the one nearest
    // the middle of what is seen of it (the middle itself may fall outside a ring or an L).
    auto startAnchors = Clock::now();
    std::vector<double> sx(bodies.size()), sy(bodies.size());
    // Sums the pixel positions of each body; divided by its count they give the middle of what is
    // seen of it.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (const int32_t id = raster.Id(x, y); id >= 0) {
                ++art.seenPixels[id];
                sx[id] += x;
                sy[id] += y;
            }
    std::vector<double> best(bodies.size(), 1e300);
    std::vector<std::array<int, 2>> at(bodies.size(), {-1, -1});
    for (int pass = 0; pass < 2; ++pass) {
        // A copy, because at changes during the pass: tested directly, it would shut a thin body
        // out after its first pixel instead of letting the nearest one win.
        const std::vector<std::array<int, 2>> found = at; // pass 1: only the bodies pass 0 missed
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const int32_t id = raster.Id(x, y);
                if (id < 0 || (pass == 1 && found[id][0] >= 0))
                    continue;
                bool inside = pass == 1;
                if (!inside) {
                    // Its own at two pixels in the eight directions.
                    static const int around[8][2] = {{2, 0}, {-2, 0}, {0, 2},  {0, -2},
                                                     {2, 2}, {-2, 2}, {2, -2}, {-2, -2}};
                    // Checked before the neighbours are read, since Id has no bounds check of its
                    // own.
                    inside = x >= 2 && y >= 2 && x + 2 < width && y + 2 < height;
                    for (int k = 0; k < 8 && inside; ++k)
                        inside = raster.Id(x + around[k][0], y + around[k][1]) == id;
                }
                if (!inside)
                    continue;
                const double n = double(art.seenPixels[id]);
                const double d = std::hypot(x - sx[id] / n, y - sy[id] / n);
                if (d < best[id]) {
                    best[id] = d;
                    at[id] = {x, y};
                }
            }
    }
    // Half a pixel is added to reach the pixel's centre before converting back to the view plane.
    for (size_t i = 0; i < bodies.size(); ++i)
        if (at[i][0] >= 0)
            art.anchors[i] = fromRaster(at[i][0] + 0.5, at[i][1] + 0.5);
    t.anchors += Since(startAnchors);
    return art;
}

} // namespace ostrana
