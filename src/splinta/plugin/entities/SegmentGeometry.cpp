/*
 * Computes lengths, points and directions on straight and circular pieces, and turns a bulged
 * polyline segment into an arc. Arc angles are kept with end above start, and a separate flag
 * holds the direction of travel, so length ignores the flag while ArcPoint obeys it.
 * BuildSegmentArc delivers its arc already in that form.
 */
#include "splinta/plugin/entities/SegmentGeometry.h"

#include "platform/lumetra/Lumetra.h"
#include "splinta/geometry/Geometry2D.h"
#include "splinta/plugin/entities/EntityRecord.h"

#include <cmath>
#include <numbers>
#include <utility>

namespace {
constexpr double kPi = std::numbers::pi;
constexpr double kTwoPi = 2.0 * std::numbers::pi;
} // namespace

double NormalizeAngle(double a)
{
    // The loops below would never end on infinities and take for ever on huge values.
    if (!std::isfinite(a)) {
        return a;
    }
    // The remainder lands within -pi..pi in one step, where repeated subtraction might not even
    // change a huge value.
    if (std::fabs(a) > 1e9) {
        a = std::remainder(a, kTwoPi);
    }
    while (a > kPi) {
        a -= kTwoPi;
    }
    while (a < -kPi) {
        a += kTwoPi;
    }
    return a;
}

void NormalizeArcAngles(double& start, double& end)
{
    start = NormalizeAngle(start);
    end = NormalizeAngle(end);
    if (!std::isfinite(start) || !std::isfinite(end)) {
        return;
    }
    // Start pi/2 and end -pi/2 become pi/2 and 3 pi/2, a half turn. Equal angles become a full
    // circle, not an empty arc.
    while (end <= start) {
        end += kTwoPi;
    }
}

LineGeometry_t MakeLineGeometry(double x1, double y1, double x2, double y2)
{
    const double a[2] = {x1, y1};
    const double b[2] = {x2, y2};
    LineGeometry_t g;
    g.m_x1 = x1;
    g.m_y1 = y1;
    g.m_angle = Angle2D(a, b);
    g.m_length = Distance2D(a, b);
    // The x and y displacement over the whole line, kept so that LinePoint needs no trigonometry
    // for each point.
    g.m_cosLength = std::cos(g.m_angle) * g.m_length;
    g.m_sinLength = std::sin(g.m_angle) * g.m_length;
    return g;
}

void LinePoint(const LineGeometry_t& line, double t, double* point, double* angle)
{
    point[0] = line.m_x1 + line.m_cosLength * t;
    point[1] = line.m_y1 + line.m_sinLength * t;
    if (angle != nullptr) {
        *angle = line.m_angle;
    }
}

double ArcLength(const ArcGeometry_t& arc)
{
    return std::fabs(arc.m_end - arc.m_start) * arc.m_radius;
}

void ArcPoint(const ArcGeometry_t& arc, double t, double* point, double* angle)
{
    const double delta = (arc.m_end - arc.m_start) * t;
    // A reversed arc counts back from end, so t = 0 is where travel begins in either direction.
    const double a = arc.m_reversed ? arc.m_end - delta : arc.m_start + delta;
    point[0] = arc.m_centreX + arc.m_radius * std::cos(a);
    point[1] = arc.m_centreY + arc.m_radius * std::sin(a);
    // The counter-clockwise tangent is a quarter turn ahead of the radius; reversed travel points
    // the opposite way. The sum is not normalised and can exceed pi.
    if (angle != nullptr) {
        *angle = a + kPi / 2.0 + (arc.m_reversed ? kPi : 0.0);
    }
}

bool BuildSegmentArc(const PolyVertex_t& prev, const PolyVertex_t& cur, ArcGeometry_t& arc)
{
    const LumPoint p{prev.m_x, prev.m_y};
    const LumPoint n{cur.m_x, cur.m_y};
    LumLine chord, bisector, offset;
    LumPoint mid, middle;
    LumCircle circle{};
    // The middle of the arc lies on the chord's perpendicular bisector, h to the left of P -> N.
    if (L_P_P(&p, &n, &chord) != 1) {
        return false;
    }
    P_P_P(&p, &n, &mid);
    if (L_L_P(&chord, &mid, 1, &bisector) != 1) {
        return false;
    }
    const double distance = -cur.m_h;
    L_L_D(&chord, &distance, &offset);
    if (P_L_L(&bisector, &offset, &middle) != 1) {
        return false;
    }
    if (C_P_P_P(&p, &middle, &n, &circle) != 1) {
        return false;
    }
    // The result is written only from here on, so a failed construction leaves arc as it was.
    arc.m_centreX = circle.m_centreX;
    arc.m_centreY = circle.m_centreY;
    arc.m_radius = circle.m_radius;
    const double centre[2] = {circle.m_centreX, circle.m_centreY};
    const double pp[2] = {p.m_x, p.m_y};
    const double nn[2] = {n.m_x, n.m_y};
    arc.m_start = Angle2D(centre, pp);
    arc.m_end = Angle2D(centre, nn);
    // Puts the angles in counter-clockwise order. For P (0,0), N (2,0) and h = 1 the centre is
    // (1,0), with P at pi and N at 0; swapped, the arc spans 0 to pi.
    if (circle.m_sense == -1) {
        std::swap(arc.m_start, arc.m_end);
    }
    // A middle to the left of P -> N means clockwise travel. In the example above the reversed arc
    // therefore starts at pi, which is P.
    arc.m_reversed = cur.m_h > 0.0;
    NormalizeArcAngles(arc.m_start, arc.m_end);
    return true;
}
