/*
 * Answers what lies under the cursor or in a selection box, and which point the cursor snaps to.
 * Bodies are tested by their triangles, everything else by the segments and labels that the view
 * draws. Selectable sorts out the entities that cannot be picked, and Screen maps world points to
 * a pixel and a depth, which lets hits of all kinds be compared. For snapping, candidates are
 * first collected as world points, then ranked on screen and checked against the body in front.
 */
#include "host/app/PickQueries.h"

#include "host/app/FlatShapes.h"
#include "host/app/MeshFeatures.h"

#include <QFont>
#include <QFontMetricsF>
#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

namespace ostrana {

namespace {

constexpr double Pi = 3.14159265358979323846;

// The circle of a polyline segment from p to n whose middle stands h over the chord (positive h
// turns clockwise), with the angles it runs through from p to n. False for a straight segment.
bool BulgeCircle(Vec2 p, Vec2 n, double h, Vec2& centre, double& radius, double& from, double& to)
{
    // For p (0, 0), n (2, 0) and h 1 the middle is (1, -1), the radius 1, the centre (1, 0), and
    // the angles run from pi to 2 pi.
    double dx = n.x - p.x, dy = n.y - p.y, chord = std::hypot(dx, dy);
    // Written as a negation so that a NaN h also counts as straight; the chord test keeps the
    // divisions below from zero.
    if (!(std::fabs(h) >= 1e-5) || chord < 1e-12)
        return false;
    Vec2 mid{(p.x + n.x) / 2 + dy / chord * h, (p.y + n.y) / 2 - dx / chord * h};
    double half = chord / 2;
    // Half chord and height fix the radius: 4 and 2 give (16 + 4) / 4 = 5.
    radius = (half * half + h * h) / (2 * std::fabs(h));
    double s = h > 0 ? 1 : -1;
    centre = {mid.x - dy / chord * s * radius, mid.y + dx / chord * s * radius};
    from = std::atan2(p.y - centre.y, p.x - centre.x);
    double through = std::atan2(mid.y - centre.y, mid.x - centre.x);
    double end = std::atan2(n.y - centre.y, n.x - centre.x);
    auto wrap = [](double a) { return a - 2 * Pi * std::floor(a / (2 * Pi)); };
    // Both angles are measured from p in the rising direction. If the middle comes after the end,
    // the arc runs the other way and the sweep is negative; to is therefore not wrapped and may
    // lie outside -pi to pi.
    double toMid = wrap(through - from), toEnd = wrap(end - from);
    to = from + (toMid <= toEnd ? toEnd : toEnd - 2 * Pi);
    return true;
}

double Distance(QPointF a, QPointF b)
{
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

// Where along the screen segment ab the point c is nearest (0..1).
double Nearest(QPointF a, QPointF b, QPointF c)
{
    double dx = b.x() - a.x(), dy = b.y() - a.y(), l2 = dx * dx + dy * dy;
    if (l2 <= 0)
        return 0;
    return std::clamp(((c.x() - a.x()) * dx + (c.y() - a.y()) * dy) / l2, 0.0, 1.0);
}

// They cross when each segment has its ends on different sides of the other's line. Segments lying
// on one line give zeros throughout and do not count as crossing.
bool SegmentsCross(QPointF a, QPointF b, QPointF c, QPointF d)
{
    auto side = [](QPointF p, QPointF q, QPointF r) {
        return (q.x() - p.x()) * (r.y() - p.y()) - (q.y() - p.y()) * (r.x() - p.x());
    };
    double d1 = side(c, d, a), d2 = side(c, d, b), d3 = side(a, b, c), d4 = side(a, b, d);
    return ((d1 > 0) != (d2 > 0)) && ((d3 > 0) != (d4 > 0));
}

bool SegmentTouchesRect(QPointF a, QPointF b, const QRectF& r)
{
    if (r.contains(a) || r.contains(b))
        return true;
    QPointF c[4] = {r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft()};
    for (int i = 0; i < 4; ++i)
        if (SegmentsCross(a, b, c[i], c[(i + 1) % 4]))
            return true;
    return false;
}

// Accepts either winding, because a triangle seen from behind turns the other way on screen.
// Points on an edge count as inside.
bool InTriangle(QPointF p, const QPointF t[3])
{
    auto side = [](QPointF a, QPointF b, QPointF c) {
        return (b.x() - a.x()) * (c.y() - a.y()) - (b.y() - a.y()) * (c.x() - a.x());
    };
    double s0 = side(t[0], t[1], p), s1 = side(t[1], t[2], p), s2 = side(t[2], t[0], p);
    return (s0 >= 0 && s1 >= 0 && s2 >= 0) || (s0 <= 0 && s1 <= 0 && s2 <= 0);
}

} // namespace

QString SnapName(SnapPoint::Kind kind)
{
    switch (kind) {
    case SnapPoint::Kind::Vertex:
        return QStringLiteral("vertex");
    case SnapPoint::Kind::Midpoint:
        return QStringLiteral("midpoint");
    case SnapPoint::Kind::Centre:
        return QStringLiteral("centre");
    case SnapPoint::Kind::FaceCentre:
        return QStringLiteral("face centre");
    case SnapPoint::Kind::Surface:
        break;
    }
    return QStringLiteral("on surface");
}

PickQueries::PickQueries(const Host& host, const ViewProjection& projection)
    : m_host(host), m_projection(projection)
{}

ViewProjection PickQueries::ProjectionOf(const Host& host, int width, int height)
{
    return ViewProjection(host.GetDrawing().GetCamera(), width, height);
}

// False means the point has no usable place on screen; s is then left as it was.
bool PickQueries::Screen(const Vec3& w, QPointF& s, double& depth) const
{
    double x, y;
    if (!m_projection.Project(w, x, y, depth) || !std::isfinite(x) || !std::isfinite(y))
        return false;
    s = QPointF(x, y);
    return true;
}

bool PickQueries::Selectable(const Entity& e, TypeMask mask) const
{
    // The queries dereference e.mesh of a body without a further test and rely on the last
    // condition here.
    return e.visible && e.type != type::EmbeddedFile && mask.Admits(e.type) &&
           (e.type != type::Body || e.mesh);
}

PickQueries::Shapes PickQueries::Flat(const Entity& e, const Mat4& m) const
{
    // What the view draws of it: segments, and the labels that pick (a text's, not a dimension's).
    struct Collect : ShapeSink {
        Shapes shapes;
        void Segment(const Vec3& a, const Vec3& b, uint32_t, int) override
        {
            shapes.segments.push_back({a, b});
        }
        void Label(const Vec3& at, double dx, double dy, const std::string& text, uint32_t,
                   bool pickable) override
        {
            if (pickable)
                shapes.labels.push_back({at, dx, dy, text});
        }
    } collect;
    // Construction lines reach far beyond any view.
    DrawFlatEntity(e, m, m_projection, 25000, 0, false, collect);
    // A member of a local object is not moved on return by itself; without std::move both lists
    // would be copied.
    return std::move(collect.shapes);
}

bool PickQueries::LabelBox(const Shapes::Label& label, QRectF& box, double& depth) const
{
    QPointF at;
    if (!Screen(label.at, at, depth))
        return false;
    QFont font;
    font.setPixelSize(TextPixelSize);
    QFontMetricsF metrics(font);
    // The label stands on its point, as the view draws it.
    double width = std::max(metrics.horizontalAdvance(QString::fromLatin1(label.text.c_str())), 4.0);
    // The point is on the baseline: at y 100, with ascent 10 and descent 3, the box spans 90 to
    // 103. The least width of 4 leaves an empty text something to hit.
    box = QRectF(at.x() + label.dx, at.y() + label.dy - metrics.ascent(), width,
                 metrics.ascent() + metrics.descent());
    return true;
}

// Bounds the body on screen by the eight corners of its placed extent. False when one of them
// cannot be projected; the callers then go on to test the mesh itself.
bool PickQueries::ScreenExtent(const Entity& e, const Mat4& m, QRectF& box) const
{
    // Extents per mesh, kept while the mesh lives: a mesh never changes, and the cursor asks for
    // every body's at each move.
    static std::map<const Mesh*, std::pair<std::weak_ptr<const Mesh>, std::array<Vec3, 2>>> extents;
    auto it = extents.find(e.mesh.get());
    // An expired entry belongs to an earlier mesh at the same address; insert_or_assign replaces
    // it where insert would keep it.
    if (it == extents.end() || it->second.first.expired()) {
        std::array<Vec3, 2> corners;
        e.mesh->Extent(corners[0], corners[1]);
        it =
            extents.insert_or_assign(e.mesh.get(), std::make_pair(std::weak_ptr<const Mesh>(e.mesh), corners))
                .first;
    }
    const Vec3 &lo = it->second.second[0], &hi = it->second.second[1];
    double x0 = 1e300, x1 = -1e300, y0 = 1e300, y1 = -1e300;
    // The bits of k choose the corner: 5 takes hi.x, lo.y and hi.z.
    for (int k = 0; k < 8; ++k) {
        QPointF s;
        double d;
        if (!Screen(m.Apply(Vec3{k & 1 ? hi.x : lo.x, k & 2 ? hi.y : lo.y, k & 4 ? hi.z : lo.z}), s, d))
            return false;
        x0 = std::min(x0, s.x()), x1 = std::max(x1, s.x());
        y0 = std::min(y0, s.y()), y1 = std::max(y1, s.y());
    }
    box = QRectF(QPointF(x0, y0), QPointF(x1, y1));
    return true;
}

// Intersects the line of sight with each triangle by the Möller-Trumbore method and keeps the
// smallest depth. The sign of det does not matter, so triangles hit from behind count too.
// *triangle is written only when there is a hit.
std::optional<double> PickQueries::BodyDepthAt(const Entity& e, const Mat4& m, QPointF pixel,
                                               size_t* triangle) const
{
    const Mesh& mesh = *e.mesh;
    // Cheap rejection on the screen box of the placed extent.
    QRectF box;
    if (ScreenExtent(e, m, box) && !box.contains(pixel))
        return std::nullopt;
    // The line of sight through the pixel: P(depth) = origin + direction * depth.
    Vec3 origin = m_projection.Unproject(pixel.x(), pixel.y(), 0);
    // Left at its own length, so that the factor along it is a depth comparable with the one
    // Screen gives.
    Vec3 direction = m_projection.Unproject(pixel.x(), pixel.y(), 1) - origin;
    // In perspective a hit before the near plane must not win; a parallel view has no such limit.
    const double nearest = m_projection.Perspective() ? m_projection.NearPlane() : -1e300;
    std::optional<double> best;
    for (size_t t = 0; t < mesh.triangles.size(); ++t) {
        const auto& tri = mesh.triangles[t];
        if (tri[0] >= mesh.vertices.size() || tri[1] >= mesh.vertices.size() ||
            tri[2] >= mesh.vertices.size())
            continue;
        Vec3 a = m.Apply(mesh.vertices[tri[0]]), b = m.Apply(mesh.vertices[tri[1]]),
             c = m.Apply(mesh.vertices[tri[2]]);
        Vec3 e1 = b - a, e2 = c - a, pv = direction.Cross(e2);
        double det = e1.Dot(pv);
        // The line runs parallel to the triangle's plane, or the triangle has no area: there is no
        // single point to divide for.
        if (std::fabs(det) < 1e-18)
            continue;
        Vec3 tv = origin - a;
        // u and v are the weights of b and c; with 0.6 and 0.5 the weight left for a is -0.1, so
        // the point is outside.
        double u = tv.Dot(pv) / det;
        if (u < 0 || u > 1)
            continue;
        Vec3 qv = tv.Cross(e1);
        double v = direction.Dot(qv) / det;
        if (v < 0 || u + v > 1)
            continue;
        double depth = e2.Dot(qv) / det;
        if (depth >= nearest && (!best || depth < *best)) {
            best = depth;
            if (triangle)
                *triangle = t;
        }
    }
    return best;
}

// Returns handles, nearest first. A body counts only if the pixel itself is on it, while radius
// widens the target of curves and labels.
std::vector<uint32_t> PickQueries::EntitiesAt(QPointF pixel, double radius, TypeMask mask) const
{
    // Curves on a face win over the face, as they are drawn over it.
    const double bias = m_projection.PixelSize() * 3;
    std::vector<Hit> hits;
    for (const auto& [serial, e] : m_host.GetDrawing().Entities()) {
        if (!Selectable(e, mask))
            continue;
        const Mat4 m = m_host.DisplayPlacement(e);
        if (e.type == type::Body) {
            if (std::optional<double> d = BodyDepthAt(e, m, pixel, nullptr))
                hits.push_back({e.handle, *d});
            continue;
        }
        const Shapes shapes = Flat(e, m);
        std::optional<double> best;
        double bestDistance = radius;
        for (const Shapes::Label& label : shapes.labels) {
            QRectF box;
            double depth;
            if (LabelBox(label, box, depth) &&
                box.adjusted(-radius, -radius, radius, radius).contains(pixel) && (!best || depth < *best))
                best = depth;
        }
        // Segments compete by distance on screen, not by depth, and one within radius replaces the
        // depth that a label has set. Between its ends the depth is interpolated: 10 and 20 at t
        // 0.25 give 12.5.
        for (const auto& [wa, wb] : shapes.segments) {
            QPointF a, b;
            double da, db;
            if (!Screen(wa, a, da) || !Screen(wb, b, db))
                continue;
            double t = Nearest(a, b, pixel);
            double dist = Distance(a + (b - a) * t, pixel);
            if (dist <= bestDistance) {
                bestDistance = dist;
                best = da + (db - da) * t;
            }
        }
        if (best)
            hits.push_back({e.handle, *best - bias});
    }
    // Stable, so that hits at one depth keep the drawing's order.
    std::stable_sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) { return a.depth < b.depth; });
    std::vector<uint32_t> r;
    r.reserve(hits.size());
    for (const Hit& h : hits)
        r.push_back(h.handle);
    return r;
}

// Gathers two answers per entity: inside holds only while all that is tested lies in the box,
// touches is set as soon as something meets it. The touching argument chooses which one decides.
std::vector<uint32_t> PickQueries::EntitiesInRect(const QRectF& rectIn, bool touching, TypeMask mask) const
{
    const QRectF rect = rectIn.normalized();
    std::vector<uint32_t> r;
    std::vector<QPointF> screen;
    std::vector<bool> shown;
    for (const auto& [serial, e] : m_host.GetDrawing().Entities()) {
        if (!Selectable(e, mask))
            continue;
        const Mat4 m = m_host.DisplayPlacement(e);
        bool inside = true, touches = false;
        auto point = [&](const Vec3& w, QPointF& s) {
            double d;
            // A point that cannot be shown rules out inside but says nothing about touches.
            if (!Screen(w, s, d)) {
                inside = false;
                return false;
            }
            if (rect.contains(s))
                touches = true;
            else
                inside = false;
            return true;
        };
        QRectF extent;
        if (e.type == type::Body && ScreenExtent(e, m, extent) &&
            (rect.contains(extent) || !rect.intersects(extent))) {
            // The whole extent inside (every vertex is) or wholly outside (none is).
            inside = touches = rect.contains(extent);
        } else if (e.type == type::Body) {
            const Mesh& mesh = *e.mesh;
            screen.resize(mesh.vertices.size());
            shown.assign(mesh.vertices.size(), false);
            for (size_t i = 0; i < mesh.vertices.size(); ++i)
                shown[i] = point(m.Apply(mesh.vertices[i]), screen[i]);
            if (touching && !touches) {
                // No corner in the box: an edge may cross it, or the box may lie on a face.
                for (const auto& tri : mesh.triangles) {
                    if (touches)
                        break;
                    if (tri[0] >= shown.size() || tri[1] >= shown.size() || tri[2] >= shown.size() ||
                        !shown[tri[0]] || !shown[tri[1]] || !shown[tri[2]])
                        continue;
                    const QPointF t[3] = {screen[tri[0]], screen[tri[1]], screen[tri[2]]};
                    // If no side of the triangle meets the box, the box lies either wholly inside
                    // it or wholly outside, so its centre alone decides.
                    touches = InTriangle(rect.center(), t) || SegmentTouchesRect(t[0], t[1], rect) ||
                              SegmentTouchesRect(t[1], t[2], rect) || SegmentTouchesRect(t[2], t[0], rect);
                }
            }
        } else {
            const Shapes shapes = Flat(e, m);
            // inside starts out true; without this flag an entity that draws nothing would be
            // selected by every box.
            bool any = false;
            for (const Shapes::Label& label : shapes.labels) {
                QRectF box;
                double depth;
                any = true;
                if (!LabelBox(label, box, depth)) {
                    inside = false;
                    continue;
                }
                inside = inside && rect.contains(box);
                touches = touches || rect.intersects(box);
            }
            for (const auto& [wa, wb] : shapes.segments) {
                QPointF a, b;
                bool shownA = point(wa, a), shownB = point(wb, b);
                any = any || shownA || shownB;
                if (shownA && shownB && !touches && SegmentTouchesRect(a, b, rect))
                    touches = true;
            }
            inside = inside && any;
        }
        if (touching ? touches : inside)
            r.push_back(e.handle);
    }
    return r;
}

std::vector<uint32_t> PickQueries::AllSelectable(TypeMask mask) const
{
    std::vector<uint32_t> r;
    for (const auto& [serial, e] : m_host.GetDrawing().Entities())
        if (Selectable(e, mask))
            r.push_back(e.handle);
    return r;
}

// Appends the points that an entity offers, in world coordinates and without regard to their
// distance from the cursor. Only a body uses triangle, the one under the cursor, to offer the
// centre of that face alone.
void PickQueries::Snaps(const Entity& e, const Mat4& m, std::optional<size_t> triangle,
                        std::vector<SnapPoint>& out) const
{
    using K = SnapPoint::Kind;
    auto add = [&](const Vec3& w, K kind) { out.push_back({w, kind, e.handle}); };
    const auto& p = e.points;
    switch (e.type) {
    case type::Body: {
        const MeshFeatures& f = MeshFeatures::Of(e.mesh);
        for (const Vec3& v : f.corners)
            add(m.Apply(v), K::Vertex);
        for (const Vec3& v : f.edgeMidpoints)
            add(m.Apply(v), K::Midpoint);
        for (const Vec3& v : f.loopCentres)
            add(m.Apply(v), K::Centre);
        // A degenerate triangle has face -1, which must not be used as an index.
        if (triangle && *triangle < f.faceOfTriangle.size() && f.faceOfTriangle[*triangle] >= 0)
            add(m.Apply(f.faceCentres[f.faceOfTriangle[*triangle]]), K::FaceCentre);
        break;
    }
    case type::Line:
    case type::CentreLine:
        if (p.size() >= 2) {
            add(m.Apply(p[0]), K::Vertex);
            add(m.Apply(p[1]), K::Vertex);
            add(m.Apply(Vec2{(p[0].x + p[1].x) / 2, (p[0].y + p[1].y) / 2}), K::Midpoint);
        }
        break;
    case type::Arc: {
        const ArcGeometry& a = e.arc;
        auto at = [&](double angle) {
            return m.Apply(Vec2{a.cx + a.radius * std::cos(angle), a.cy + a.radius * std::sin(angle)});
        };
        add(at(a.start), K::Vertex);
        add(at(a.end), K::Vertex);
        add(at((a.start + a.end) / 2), K::Midpoint);
        add(m.Apply(Vec2{a.cx, a.cy}), K::Centre);
        break;
    }
    case type::Circle:
    case type::Ellipse:
        if (!p.empty())
            add(m.Apply(p[0]), K::Centre);
        break;
    case type::Polyline: {
        const auto& v = e.vertices;
        for (size_t i = 0; i < v.size(); ++i) {
            Vec2 here{v[i].x, v[i].y};
            add(m.Apply(here), K::Vertex);
            // h belongs to the segment that arrives at vertex i, so the first vertex's is not
            // used. With a NaN h the segment offers neither centre nor midpoint.
            if (i == 0 || std::isnan(v[i].h))
                continue;
            Vec2 prev{v[i - 1].x, v[i - 1].y}, c;
            double r, a0, a1;
            if (BulgeCircle(prev, here, v[i].h, c, r, a0, a1)) {
                add(m.Apply(c), K::Centre);
                // The mean is on the arc because BulgeCircle leaves its end angle unwrapped: from
                // pi to 2 pi it is 3 pi / 2.
                double mid = (a0 + a1) / 2;
                add(m.Apply(Vec2{c.x + r * std::cos(mid), c.y + r * std::sin(mid)}), K::Midpoint);
            } else {
                add(m.Apply(Vec2{(prev.x + here.x) / 2, (prev.y + here.y) / 2}), K::Midpoint);
            }
        }
        break;
    }
    case type::Text:
    case type::EmbeddedFile:
    case type::ConstructionLine:
        if (!p.empty())
            add(m.Apply(p[0]), K::Vertex);
        break;
    default:
        for (const Vec2& q : p)
            add(m.Apply(q), K::Vertex);
        break;
    }
}

// Takes candidates from flat entities anywhere, but from a body only when the cursor is on it. The
// best one within radius wins; failing that, the point on the nearest body's surface, and none if
// no body is there.
std::optional<SnapPoint> PickQueries::SnapAt(QPointF pixel, double radius) const
{
    std::vector<SnapPoint> candidates;
    std::optional<SnapPoint> surface;
    double surfaceDepth = 1e300;
    const Drawing& d = m_host.GetDrawing();
    for (const auto& [serial, e] : d.Entities()) {
        if (!Selectable(e, TypeMask{}))
            continue;
        const Mat4 m = m_host.DisplayPlacement(e);
        if (e.type == type::Body) {
            size_t triangle = 0;
            std::optional<double> depth = BodyDepthAt(e, m, pixel, &triangle);
            if (!depth)
                continue;
            Snaps(e, m, triangle, candidates);
            if (*depth < surfaceDepth) {
                surfaceDepth = *depth;
                surface = SnapPoint{m_projection.Unproject(pixel.x(), pixel.y(), *depth),
                                    SnapPoint::Kind::Surface, e.handle};
            }
            continue;
        }
        Snaps(e, m, std::nullopt, candidates);
    }
    // The candidate nearest on screen; one that the surface under the cursor hides is not offered.
    std::optional<SnapPoint> best;
    double bestDistance = radius, bestDepth = 0;
    // A corner lies on the very surface that is tested for covering it; without this allowance
    // rounding could let a body hide its own points.
    const double slack = m_projection.PixelSize() * 3;
    const Entity* front = surface ? d.Find(surface->handle) : nullptr;
    for (const SnapPoint& c : candidates) {
        QPointF s;
        double depth;
        if (!Screen(c.world, s, depth))
            continue;
        // Distances within a pixel of each other are settled by depth. With the best so far at 5
        // pixels and depth 10, a candidate at 5.6 and depth 8 replaces it, one at 4.5 and depth 12
        // does not, and one at 3.5 does at any depth.
        double dist = Distance(s, pixel);
        // Points that show at one place (an edge seen end on): the nearest to the viewer.
        if (dist > radius ||
            (best && (dist > bestDistance + 1 || (dist > bestDistance - 1 && depth >= bestDepth))))
            continue;
        if (front) {
            // Tested at the candidate's own pixel, not the cursor's, and against the front body
            // alone.
            std::optional<double> cover = BodyDepthAt(*front, m_host.DisplayPlacement(*front), s, nullptr);
            if (cover && *cover < depth - slack)
                continue;
        }
        bestDistance = dist;
        bestDepth = depth;
        best = c;
    }
    return best ? best : surface;
}

} // namespace ostrana
