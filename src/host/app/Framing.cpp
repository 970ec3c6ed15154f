#include "host/app/Framing.h"

#include "host/app/ViewProjection.h"
#include "host/core/DrawnState.h"
#include "host/core/Host.h"

#include <algorithm>
#include <cmath>

namespace ostrana {

namespace {
constexpr double FarLimit = 1e100;

bool Finite(const Vec3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
} // namespace

std::vector<Vec3> DrawnPoints(const Host& host, const WorkView* workView, const DrawnState* state, bool boxes)
{
    std::vector<Vec3> points;
    ForEachDrawn(
        host, workView,
        [&](const Entity& e, const Mat4& m) {
            if (e.type == type::EmbeddedFile)
                return;
            if (e.type == type::Body && e.mesh) {
                if (!boxes || e.mesh->vertices.size() <= 8) {
                    for (const Vec3& v : e.mesh->vertices)
                        points.push_back(m.Apply(v));
                    return;
                }
                Vec3 lo = e.mesh->vertices.front(), hi = lo;
                for (const Vec3& v : e.mesh->vertices) {
                    lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
                    hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
                }
                for (int k = 0; k < 8; ++k)
                    points.push_back(
                        m.Apply(Vec3{k & 1 ? hi.x : lo.x, k & 2 ? hi.y : lo.y, k & 4 ? hi.z : lo.z}));
            } else if (e.type == type::Arc) {
                for (int k = 0; k < 4; ++k)
                    points.push_back(m.Apply(Vec2{e.arc.cx + (k & 1 ? 1 : -1) * e.arc.radius,
                                                  e.arc.cy + (k & 2 ? 1 : -1) * e.arc.radius}));
            } else if (e.type == type::Polyline) {
                for (const PolyVertex& v : e.vertices)
                    points.push_back(m.Apply(Vec2{v.x, v.y}));
            } else if (e.type != type::ConstructionLine) {
                for (const Vec2& p : e.points)
                    points.push_back(m.Apply(p));
            }
        },
        state);
    // Points too far out for the camera's arithmetic (a length of 1e155 squares to infinity) would
    // leave a camera of infinities that no later fit can mend: the fit is of what can be shown.
    points.erase(std::remove_if(points.begin(), points.end(),
                                [](const Vec3& q) { return !(Finite(q) && q.Length() < FarLimit); }),
                 points.end());
    return points;
}

bool FitCamera(Camera& c, const std::vector<Vec3>& points, double aspect, double margin)
{
    if (points.empty())
        return false;
    Vec3 dir = c.eye - c.target;
    if (!Finite(dir) || !(dir.Length() >= 1e-9))
        dir = {1, -1.5, 1.2};
    if (!Finite(c.up) || !(c.up.Length() >= 1e-9))
        c.up = {0, 0, 1};
    // Centre the points' extent on the view plane, then make its larger side fit with the margin.
    ViewProjection p(c, 1000, 1000);
    double r0 = 1e300, r1 = -1e300, u0 = 1e300, u1 = -1e300, f0 = 1e300, f1 = -1e300;
    for (const Vec3& q : points) {
        double r = q.Dot(p.Right()), u = q.Dot(p.Up()), f = q.Dot(p.Forward());
        r0 = std::min(r0, r), r1 = std::max(r1, r);
        u0 = std::min(u0, u), u1 = std::max(u1, u);
        f0 = std::min(f0, f), f1 = std::max(f1, f);
    }
    Vec3 centre = p.Right() * ((r0 + r1) / 2) + p.Up() * ((u0 + u1) / 2) + p.Forward() * ((f0 + f1) / 2);
    // Any size fits, from a speck to a site: the floors only keep a single point from a zero view.
    constexpr double Smallest = 1e-6;
    double size = std::max({r1 - r0, u1 - u0, f1 - f0, Smallest});
    c.target = centre;
    c.nearPlane = std::min(c.nearPlane, size * 0.01); // a perspective view must not cut a small model away
    c.eye = centre + dir.Normalised() * std::max(size * 2, c.nearPlane * 10);
    const double fill = 1 / std::max(1 - 2 * std::clamp(margin, 0.0, 0.45), 0.1);
    aspect = aspect > 0 ? aspect : 1;
    c.height = std::max({(u1 - u0) * fill, (r1 - r0) * fill / aspect, Smallest});
    return true;
}

} // namespace ostrana
