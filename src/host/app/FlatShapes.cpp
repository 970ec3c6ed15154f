/*
 * Reduces flat entities to straight world-space segments and labels, handed to a ShapeSink.
 * DrawFlatEntity picks the case by type; curves are first sampled in the entity's own plane, the
 * samples are carried into the world by m, and Polyline joins them. Sizes meant in pixels become
 * world lengths through the projection's PixelSize(). A case that finds too few points returns
 * false before anything is sent.
 */
#include "host/app/FlatShapes.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace ostrana {

namespace {

constexpr double Pi = 3.14159265358979323846;

uint32_t Scale(uint32_t rgb, double f)
{
    // Each channel is clamped on its own so that none spills into the next, and fractions are cut
    // off: 128 at 0.7 gives 89. Bits above the lower 24 are dropped.
    auto c = [&](int shift) {
        return static_cast<uint32_t>(std::clamp(((rgb >> shift) & 0xFF) * f, 0.0, 255.0)) << shift;
    };
    return c(16) | c(8) | c(0);
}

// Points along an arc from angle a0 to a1 of a circle in the entity's plane.
void ArcPoints(std::vector<Vec3>& out, const Mat4& m, Vec2 c, double r, double a0, double a1)
{
    // 72 steps to a full turn, so 5 degrees each: a quarter turn takes 18. Small arcs still get 4
    // steps, and the loop adds both ends, n + 1 points. When a1 is below a0 the angles fall.
    int n = static_cast<int>(std::clamp(std::ceil(std::fabs(a1 - a0) / (2 * Pi) * 72), 4.0, 720.0));
    for (int i = 0; i <= n; ++i) {
        double a = a0 + (a1 - a0) * i / n;
        out.push_back(m.Apply(Vec2{c.x + r * std::cos(a), c.y + r * std::sin(a)}));
    }
}

// The segment from p to n bulging by h (the signed height of the arc's middle over the chord; a
// positive h turns clockwise). Appends the points after p.
void BulgePoints(std::vector<Vec3>& out, const Mat4& m, Vec2 p, Vec2 n, double h)
{
    double dx = n.x - p.x, dy = n.y - p.y, chord = std::hypot(dx, dy);
    // A nearly flat arc becomes a straight segment, since the steps below divide by the chord and
    // by h.
    if (std::fabs(h) < 1e-5 || chord < 1e-12) {
        out.push_back(m.Apply(n));
        return;
    }
    // Middle of the arc: off the chord's midpoint along its right-hand normal.
    Vec2 a{(p.x + n.x) / 2 + dy / chord * h, (p.y + n.y) / 2 - dx / chord * h};
    // Follows from the right triangle of half chord, radius and centre: half 1 and h 0.5 give (1 +
    // 0.25) / 1 = 1.25.
    double half = chord / 2, r = (half * half + h * h) / (2 * std::fabs(h));
    // Centre: from the middle back towards the chord by r.
    Vec2 c{a.x - dy / chord * h / std::fabs(h) * r, a.y + dx / chord * h / std::fabs(h) * r};
    double a0 = std::atan2(p.y - c.y, p.x - c.x), am = std::atan2(a.y - c.y, a.x - c.x),
           a1 = std::atan2(n.y - c.y, n.x - c.x);
    // Walk from a0 through am to a1 in the sense that passes the middle.
    auto norm = [](double v) {
        while (v < 0)
            v += 2 * Pi;
        while (v >= 2 * Pi)
            v -= 2 * Pi;
        return v;
    };
    // From (0,0) to (2,0) with h 1 the middle is (1,-1) and the centre (1,0). The middle lies a
    // quarter turn and the end a half turn counterclockwise from the start, so the sweep is +Pi.
    // Had the middle come after the end, the arc would go the other way round.
    double ccwToMid = norm(am - a0), ccwToEnd = norm(a1 - a0);
    double sweep = ccwToMid <= ccwToEnd ? ccwToEnd : ccwToEnd - 2 * Pi;
    std::vector<Vec3> arc;
    ArcPoints(arc, m, c, r, a0, a0 + sweep);
    // The arc's first sample is p, which the caller already has in out.
    out.insert(out.end(), arc.begin() + 1, arc.end());
}

void Polyline(ShapeSink& sink, const std::vector<Vec3>& points, uint32_t rgb, int width, bool closed = false)
{
    for (size_t i = 1; i < points.size(); ++i)
        sink.Segment(points[i - 1], points[i], rgb, width);
    // With only two points the closing segment would just repeat the first one.
    if (closed && points.size() > 2)
        sink.Segment(points.back(), points.front(), rgb, width);
}

} // namespace

bool DrawFlatEntity(const Entity& e, const Mat4& m, const ViewProjection& projection, int viewSpan,
                    uint32_t rgb, bool marked, ShapeSink& sink)
{
    const int width = marked ? 2 : 1;
    const auto& p = e.points;
    auto at = [&](size_t i) { return m.Apply(p[i]); };
    std::vector<Vec3> pts;
    switch (e.type) {
    case type::Body:
    case type::EmbeddedFile:
        return false; // bodies are the renderer's own business; embedded files show nothing
    case type::Line:
    case type::CentreLine:
        if (p.size() < 2)
            return false;
        if (e.type == type::Line) {
            sink.Segment(at(0), at(1), rgb, width);
        } else {
            // Dash-dot: long dash, gap, dot, gap, twelve times along the line.
            Vec3 a = at(0), b = at(1);
            // The shares add up to 1, so twelve repeats span the line exactly. Even entries are
            // drawn and odd ones are gaps; the last gap leaves the drawn part 0.2 / 12 of the
            // length short of b.
            const double pattern[] = {0.62, 0.12, 0.06, 0.2};
            double t = 0;
            const int repeats = 12;
            for (int r = 0; r < repeats; ++r)
                for (int k = 0; k < 4; ++k) {
                    double t1 = t + pattern[k] / repeats;
                    if (k % 2 == 0)
                        sink.Segment(a + (b - a) * t, a + (b - a) * t1, rgb, width);
                    t = t1;
                }
        }
        break;
    case type::ConstructionLine: {
        if (p.size() < 2)
            return false;
        Vec3 a = at(0), b = at(1), dir = (b - a).Normalised();
        // Four view spans in pixels, as a world length, each way from the first point. The second
        // point gives only the direction.
        double reach = projection.PixelSize() * viewSpan * 4;
        sink.Segment(a - dir * reach, a + dir * reach, Scale(rgb, 0.7), 1);
        break;
    }
    case type::PointMarker: {
        if (p.empty())
            return false;
        Vec3 c = at(0);
        // Four pixels per arm along the screen's own axes, so the cross keeps its size and stays
        // upright at any zoom or view direction.
        double s = projection.PixelSize() * 4;
        sink.Segment(c - projection.Right() * s, c + projection.Right() * s, rgb, width);
        sink.Segment(c - projection.Up() * s, c + projection.Up() * s, rgb, width);
        break;
    }
    case type::Arc:
        // An arc is described by e.arc and not by points, hence no count check; its angles are in
        // radians.
        ArcPoints(pts, m, {e.arc.cx, e.arc.cy}, e.arc.radius, e.arc.start, e.arc.end);
        Polyline(sink, pts, rgb, width);
        break;
    case type::Circle:
        if (p.size() < 2)
            return false;
        // The second point lies on the circle and gives the radius. The last sample falls back on
        // the first, so Polyline need not close it.
        ArcPoints(pts, m, p[0], std::hypot(p[1].x - p[0].x, p[1].y - p[0].y), 0, 2 * Pi);
        Polyline(sink, pts, rgb, width);
        break;
    case type::Ellipse: {
        if (p.size() < 3)
            return false;
        Vec2 c = p[0], a{p[1].x - c.x, p[1].y - c.y}, b{p[2].x - c.x, p[2].y - c.y};
        for (int i = 0; i <= 96; ++i) {
            // The points after the centre are the ends of two half axes: t = 0 gives p[1] and a
            // quarter turn gives p[2]. The axes need not be perpendicular.
            double t = 2 * Pi * i / 96;
            pts.push_back(m.Apply(Vec2{c.x + a.x * std::cos(t) + b.x * std::sin(t),
                                       c.y + a.y * std::cos(t) + b.y * std::sin(t)}));
        }
        Polyline(sink, pts, rgb, width);
        break;
    }
    case type::Polyline: {
        const auto& v = e.vertices;
        for (size_t i = 0; i < v.size(); ++i) {
            Vec2 here{v[i].x, v[i].y};
            // A NaN h lifts the pen: the strip so far is drawn and a new one starts here. For the
            // first vertex pts is still empty and nothing is drawn.
            if (i == 0 || std::isnan(v[i].h)) {
                Polyline(sink, pts, rgb, width);
                pts.assign(1, m.Apply(here));
                continue;
            }
            // The h stored at a vertex shapes the segment that arrives there from the vertex
            // before.
            BulgePoints(pts, m, {v[i - 1].x, v[i - 1].y}, here, v[i].h);
        }
        Polyline(sink, pts, rgb, width);
        break;
    }
    case type::Text: {
        if (p.empty())
            return false;
        sink.Label(at(0), 0, 0, e.text, rgb, true);
        break;
    }
    case type::Dimension: {
        if (p.size() < 3)
            return false;
        Vec2 a = p[0], b = p[1], c = p[2];
        double dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
        if (len < 1e-12)
            return false;
        double ux = dx / len, uy = dy / len;
        double along = (c.x - a.x) * ux + (c.y - a.y) * uy;
        // Taking out the part along a-b leaves the perpendicular offset of the dimension line. For
        // a (0,0), b (10,0) and c (4,3), along is 4 and off is (0,3), so the line runs from (0,3)
        // to (10,3).
        Vec2 off{c.x - a.x - ux * along, c.y - a.y - uy * along};
        Vec2 qa{a.x + off.x, a.y + off.y}, qb{b.x + off.x, b.y + off.y};
        sink.Segment(m.Apply(a), m.Apply(qa), rgb, 1);
        sink.Segment(m.Apply(b), m.Apply(qb), rgb, 1);
        sink.Segment(m.Apply(qa), m.Apply(qb), rgb, width);
        char text[32];
        // The length is taken in the entity's plane before m is applied, so a scale in m does not
        // change the number; the example reads 10.0.
        std::snprintf(text, sizeof text, "%.1f", len);
        sink.Label(m.Apply(Vec2{(qa.x + qb.x) / 2, (qa.y + qb.y) / 2}), 3, -3, text, rgb, false);
        break;
    }
    default: // hatch, spline, symbol, leader and any other point list: through their points
        for (size_t i = 0; i < p.size(); ++i)
            pts.push_back(at(i));
        Polyline(sink, pts, rgb, width, e.type == type::Hatch);
        break;
    }
    return true;
}

} // namespace ostrana
