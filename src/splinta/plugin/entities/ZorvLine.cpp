/*
 * Answers curve questions about the straight line held in the host record, reading the end points
 * afresh at each call, so changes to the record take effect without Update. NearestPoint drops a
 * perpendicular, falls back to an end when the foot misses the line, and expresses the result
 * through RelativePosition. Direction lies in the order of the points alone; no calculation here
 * reads the reversed flag.
 */
#include "splinta/plugin/entities/ZorvLine.h"

#include "platform/lumetra/Lumetra.h"
#include "splinta/geometry/Box2D.h"
#include "splinta/geometry/Geometry2D.h"
#include "splinta/geometry/Tolerance.h"
#include "splinta/plugin/entities/SegmentGeometry.h"

#include <algorithm>

namespace {

// Between a and b in either order, or within 1e-5 of one of them.
bool WithinEnds(double v, double a, double b)
{
    // On a horizontal or vertical line both bounds of one coordinate coincide, and a foot off by
    // rounding would fail without the tolerance.
    return (v >= std::min(a, b) && v <= std::max(a, b)) || FloatEqual(v, a, 1e-5) || FloatEqual(v, b, 1e-5);
}

} // namespace

CZorvLine::CZorvLine() : CZorvEntity(ENTITY_LINE) {}

CZorvLine::CZorvLine(double x1, double y1, double x2, double y2) : CZorvLine()
{
    SetPoints(x1, y1, x2, y2);
}

CZorvLine::~CZorvLine() = default;

void CZorvLine::SetPoints(double x1, double y1, double x2, double y2)
{
    EntityLineData_t& l = Record()->m_line;
    l.m_x1 = x1;
    l.m_y1 = y1;
    l.m_x2 = x2;
    l.m_y2 = y2;
}

void CZorvLine::GetPoints(double* start, double* end) const
{
    const EntityLineData_t& l = Record()->m_line;
    start[0] = l.m_x1;
    start[1] = l.m_y1;
    end[0] = l.m_x2;
    end[1] = l.m_y2;
}

double CZorvLine::GetLength() const
{
    double s[2], e[2];
    GetPoints(s, e);
    return Distance2D(s, e);
}

bool CZorvLine::PointAt(double t, double* point, double* angle) const
{
    const EntityLineData_t& l = Record()->m_line;
    LinePoint(MakeLineGeometry(l.m_x1, l.m_y1, l.m_x2, l.m_y2), t, point, angle);
    return true;
}

double CZorvLine::NearestPoint(const double* q, double* nearest, double* t) const
{
    double s[2], e[2];
    GetPoints(s, e);
    const LumPoint ls{s[0], s[1]}, le{e[0], e[1]}, lq{q[0], q[1]};
    LumLine line, perpendicular;
    LumPoint foot{};
    double best[2];
    // Each construction needs the one before it, so the chain stops at the first failure, and the
    // ends are compared instead.
    const bool footFound = L_P_P(&ls, &le, &line) == 1 && L_L_P(&line, &lq, 1, &perpendicular) == 1 &&
                           P_L_L(&line, &perpendicular, &foot) == 1;
    // For the line (0,0) to (10,0), q (3,4) has its foot at (3,0): distance 4, t = 0.3. For q
    // (13,4) the foot x of 13 is outside, so the end (10,0) is taken: distance 5, t = 1.
    if (footFound && WithinEnds(foot.m_x, s[0], e[0]) && WithinEnds(foot.m_y, s[1], e[1])) {
        best[0] = foot.m_x;
        best[1] = foot.m_y;
    } else if (Distance2D(q, s) < Distance2D(q, e)) {
        best[0] = s[0];
        best[1] = s[1];
    } else {
        best[0] = e[0];
        best[1] = e[1];
    }
    nearest[0] = best[0];
    nearest[1] = best[1];
    if (t != nullptr) {
        *t = RelativePosition(best);
    }
    return Distance2D(q, best);
}

double CZorvLine::RelativePosition(const double* q) const
{
    const double len = GetLength();
    // Coincident ends give no usable length to divide by; every point then counts as the start.
    if (len <= 1e-5) {
        return 0.0;
    }
    double s[2], e[2];
    GetPoints(s, e);
    // A plain distance without sign or projection, so it is a position only for points on the
    // line: from (0,0) to (10,0), both (5,0) and (-5,0) give 0.5.
    return Distance2D(s, q) / len;
}

void CZorvLine::Reverse()
{
    // Toggles the inherited flag, so IsReversed stays in step with the exchange of points below.
    CZorvEntity::Reverse();
    EntityLineData_t& l = Record()->m_line;
    const double x = l.m_x1, y = l.m_y1;
    l.m_x1 = l.m_x2;
    l.m_y1 = l.m_y2;
    l.m_x2 = x;
    l.m_y2 = y;
}

void CZorvLine::GetExtent(Box2D& box) const
{
    double s[2], e[2];
    GetPoints(s, e);
    // All four bounds are overwritten, so the box needs no Reset first and keeps nothing of its
    // earlier contents.
    box.m_minX = std::min(s[0], e[0]);
    box.m_minY = std::min(s[1], e[1]);
    box.m_maxX = std::max(s[0], e[0]);
    box.m_maxY = std::max(s[1], e[1]);
}
