#include "host/core/ExplodeRoutes.h"

#include "host/core/Host.h"

#include <algorithm>
#include <cmath>

namespace ostrana {

namespace {

bool Finite(const Vec3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Distance of p from the segment a-b.
double SegmentDistance(const Vec3& p, const Vec3& a, const Vec3& b)
{
    const Vec3 ab = b - a;
    const double len2 = ab.Dot(ab);
    double t = len2 > 0 ? (p - a).Dot(ab) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return (a + ab * t - p).Length();
}

// Where a body's reference (its extent centre) is with the given placement.
Vec3 BodyReference(const Entity& e, const Mat4& placement)
{
    Vec3 lo, hi;
    if (e.mesh)
        e.mesh->Extent(lo, hi);
    return placement.Apply((lo + hi) * 0.5);
}

double Length(const std::vector<Vec3>& points)
{
    return points.size() < 2 ? 0 : (points.back() - points.front()).Length();
}

// Consecutive equal points dropped.
void Append(std::vector<Vec3>& points, const Vec3& p)
{
    if (points.empty() || (points.back() - p).Length() > 0)
        points.push_back(p);
}

} // namespace

void ExplodeRoutes::Record(uint64_t serial, const Vec3& d)
{
    if (Finite(d))
        Extend(m_routes[serial], d);
}

void ExplodeRoutes::Extend(std::vector<Vec3>& r, const Vec3& d)
{
    if (r.empty())
        r.push_back({0, 0, 0});
    // Rounding in the module's arithmetic is far below this; a step of a run is far above it.
    const double tolerance = 1e-9 * std::max({1.0, d.Length(), r.back().Length()});
    // Back onto the route already taken: it ends there now.
    for (size_t i = 0; i + 1 < r.size(); ++i)
        if (SegmentDistance(d, r[i], r[i + 1]) <= tolerance) {
            r.resize(i + 1);
            if ((r.back() - d).Length() > tolerance)
                r.push_back(d);
            return;
        }
    if ((r.back() - d).Length() <= tolerance)
        return;
    // Further along a straight stretch: the stretch grows, no new point.
    if (r.size() >= 2) {
        const Vec3 last = r.back() - r[r.size() - 2], next = d - r.back();
        if (last.Cross(next).Length() <= tolerance * std::max(last.Length(), next.Length()) &&
            last.Dot(next) > 0) {
            r.back() = d;
            return;
        }
    }
    if (r.size() >= MaxPoints)
        r.back() = d;
    else
        r.push_back(d);
}

const std::vector<Vec3>* ExplodeRoutes::Route(uint64_t serial) const
{
    auto it = m_routes.find(serial);
    return it == m_routes.end() ? nullptr : &it->second;
}

void ExplodeRoutes::AttachTo(WorkView& view, const Drawing& drawing) const
{
    for (ViewSnapshotEntry& s : view.snapshot) {
        const std::vector<Vec3>* route = Route(s.serial);
        const Entity* e = drawing.FindSerial(s.serial);
        if (!route || route->size() < 2 || !e || e->type != type::Body)
            continue;
        // The route ends where the view shows the body.
        const Vec3 origin = BodyReference(*e, s.placement) - route->back();
        s.route.clear();
        for (const Vec3& d : *route)
            s.route.push_back(origin + d);
    }
}

double ExplodeLineThreshold(const Camera& camera)
{
    return std::isfinite(camera.height) ? 0.01 * std::fabs(camera.height) : 0;
}

std::vector<ExplodeLine> RunExplodeLines(const Host& host, double minLength)
{
    std::vector<ExplodeLine> lines;
    const Drawing& d = host.GetDrawing();
    for (uint32_t handle : host.DynamicEntities()) {
        const Entity* e = d.Find(handle);
        std::optional<Vec3> drawn = host.LastDrawnDisplacement(handle);
        if (!e || e->type != type::Body || !e->visible || !drawn || !Finite(*drawn))
            continue;
        // The route so far, on to where the body is drawn now (a step may come without a frame).
        const std::vector<Vec3>* kept = host.Routes().Route(e->serial);
        std::vector<Vec3> route = kept ? *kept : std::vector<Vec3>{};
        ExplodeRoutes::Extend(route, *drawn);
        ExplodeLine line{e->serial, {}};
        const Vec3 rest = e->WorldReference();
        for (const Vec3& p : route)
            Append(line.points, rest + p);
        if (Length(line.points) >= minLength && line.points.size() >= 2)
            lines.push_back(std::move(line));
    }
    return lines;
}

std::vector<ExplodeLine> WorkViewExplodeLines(const Drawing& drawing, const WorkView& view, double minLength)
{
    std::vector<ExplodeLine> lines;
    for (const ViewSnapshotEntry& s : view.snapshot) {
        const Entity* e = drawing.FindSerial(s.serial);
        if (!s.visible || !e || e->type != type::Body)
            continue;
        ExplodeLine line{s.serial, {}};
        const Vec3 shown = BodyReference(*e, s.placement);
        if (s.route.empty()) {
            line.points = {e->WorldReference()};
            Append(line.points, shown);
        } else {
            for (const Vec3& p : s.route)
                Append(line.points, p);
            line.points.back() = shown;
        }
        if (Length(line.points) >= minLength && line.points.size() >= 2)
            lines.push_back(std::move(line));
    }
    return lines;
}

} // namespace ostrana
