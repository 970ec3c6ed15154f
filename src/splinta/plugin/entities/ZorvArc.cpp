/*
 * Answers curve questions about the arc held in the host record by copying it, with the direction
 * flag, into an ArcGeometry_t. Angles set through SetArc or read from the host need Update before
 * positions or extents are asked for, because RelativePosition and AngleOnArc rely on end lying
 * above start. NearestPoint finds a point by construction and then uses those two to test it and
 * to express it as t.
 */
#include "splinta/plugin/entities/ZorvArc.h"

#include "platform/lumetra/Lumetra.h"
#include "splinta/geometry/Box2D.h"
#include "splinta/geometry/Geometry2D.h"
#include "splinta/geometry/Tolerance.h"

#include <cmath>
#include <initializer_list>
#include <numbers>

namespace {
constexpr double kPi = std::numbers::pi;
constexpr double kTwoPi = 2.0 * std::numbers::pi;
} // namespace

CZorvArc::CZorvArc() : CZorvEntity(ENTITY_ARC) {}

CZorvArc::~CZorvArc() = default;

void CZorvArc::SetArc(double centreX, double centreY, double radius, double start, double end)
{
    EntityArcData_t& a = Record()->m_arc;
    a.m_centreX = centreX;
    a.m_centreY = centreY;
    a.m_radius = radius;
    a.m_startAngle = start;
    a.m_endAngle = end;
}

void CZorvArc::SetGeometry(const ArcGeometry_t& arc)
{
    SetArc(arc.m_centreX, arc.m_centreY, arc.m_radius, arc.m_start, arc.m_end);
    m_reversed = arc.m_reversed;
}

ArcGeometry_t CZorvArc::Geometry() const
{
    const EntityArcData_t& a = Record()->m_arc;
    ArcGeometry_t g;
    g.m_centreX = a.m_centreX;
    g.m_centreY = a.m_centreY;
    g.m_radius = a.m_radius;
    g.m_start = a.m_startAngle;
    g.m_end = a.m_endAngle;
    g.m_reversed = m_reversed;
    return g;
}

void CZorvArc::Update()
{
    EntityArcData_t& a = Record()->m_arc;
    double start = a.m_startAngle, end = a.m_endAngle;
    NormalizeArcAngles(start, end);
    a.m_startAngle = start;
    a.m_endAngle = end;
}

double CZorvArc::GetLength() const
{
    return ArcLength(Geometry());
}

bool CZorvArc::PointAt(double t, double* point, double* angle) const
{
    ArcPoint(Geometry(), t, point, angle);
    return true;
}

double CZorvArc::RelativePosition(const double* q) const
{
    const ArcGeometry_t g = Geometry();
    // An arc without sweep has no positions to tell apart, and the division below would be by
    // zero.
    if (FloatEqual(g.m_start, g.m_end, 1e-5)) {
        return 0.0;
    }
    const double centre[2] = {g.m_centreX, g.m_centreY};
    double a = Angle2D(centre, q);
    // Brings the angle to the first turn at or above start. On an arc from pi/2 to 3 pi/2, a point
    // at -3 pi/4 becomes 5 pi/4 and gives t = 0.75. A point at angle 0 becomes 2 pi and gives 1.5:
    // directions off the arc are not clamped, and reversed they can come out negative.
    while (a > g.m_end) {
        a -= kTwoPi;
    }
    while (a < g.m_start) {
        a += kTwoPi;
    }
    const double t = (a - g.m_start) / (g.m_end - g.m_start);
    return g.m_reversed ? 1.0 - t : t;
}

bool CZorvArc::AngleOnArc(double a) const
{
    const EntityArcData_t& arc = Record()->m_arc;
    const double start = arc.m_startAngle, end = arc.m_endAngle;
    // The end angle may lie above pi after Update, so an angle of -pi/2 matches an arc from pi/2
    // to 3 pi/2 only as 3 pi/2. The bounds are compared without tolerance.
    for (const double v : {a - kTwoPi, a, a + kTwoPi}) {
        if (v >= start && v <= end) {
            return true;
        }
    }
    return false;
}

void CZorvArc::GetExtent(Box2D& box) const
{
    box.Reset();
    double p[2];
    PointAt(0.0, p, nullptr);
    box.Extend(p);
    PointAt(1.0, p, nullptr);
    box.Extend(p);
    const ArcGeometry_t g = Geometry();
    // A circle reaches its extremes on the axes. An arc of radius 1 from pi/4 to 3 pi/4 has both
    // ends at height 0.707, and only the axis point at pi/2 raises the box to 1.
    for (const double a : {0.0, kPi / 2.0, kPi, -kPi / 2.0}) {
        if (AngleOnArc(a)) {
            box.Extend(g.m_centreX + g.m_radius * std::cos(a), g.m_centreY + g.m_radius * std::sin(a));
        }
    }
}

double CZorvArc::NearestPoint(const double* q, double* nearest, double* t) const
{
    const ArcGeometry_t g = Geometry();
    const LumPoint centre{g.m_centreX, g.m_centreY}, lq{q[0], q[1]};
    LumLine line;
    double best[2];
    double result;
    if (L_P_P(&centre, &lq, &line) != 1) {
        // q is the centre: every point of the arc is as near as any other.
        PointAt(0.5, best, nullptr);
        result = g.m_radius;
    } else {
        const LumCircle circle{g.m_centreX, g.m_centreY, g.m_radius, 0, 0};
        LumPoint c{};
        const double centreXY[2] = {g.m_centreX, g.m_centreY};
        double cxy[2] = {0.0, 0.0};
        const bool met = P_L_C(&line, &circle, nullptr, &c, 0) == 1;
        cxy[0] = c.m_x;
        cxy[1] = c.m_y;
        // The construction works on the full circle, so its point counts only if the arc covers
        // that angle. For a quarter arc from 0 to pi/2, radius 1 about the origin, and q (-2,0),
        // the angle pi is off the arc; the end (0,1) at distance 2.24 beats the start at 3.
        if (met && AngleOnArc(Angle2D(centreXY, cxy))) {
            best[0] = c.m_x;
            best[1] = c.m_y;
        } else {
            double s[2], e[2];
            PointAt(0.0, s, nullptr);
            PointAt(1.0, e, nullptr);
            // When both ends are equally far, the start wins.
            const bool endCloser = Distance2D(q, e) < Distance2D(q, s);
            best[0] = endCloser ? e[0] : s[0];
            best[1] = endCloser ? e[1] : s[1];
        }
        result = Distance2D(q, best);
    }
    nearest[0] = best[0];
    nearest[1] = best[1];
    // Taken from the point found, not from q, so that t belongs to a point of the arc even when
    // q's direction misses it.
    if (t != nullptr) {
        *t = RelativePosition(best);
    }
    return result;
}
