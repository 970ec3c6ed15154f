/*
 * Builds lines, points and circles from one another in plain double arithmetic. A line is kept as
 * a unit direction plus its signed distance from the origin along the left normal; L_P_P
 * normalises the direction, and the other functions rely on that length of 1 without checking it.
 * Through works out the offset for the lines built from a point. Where a construction can fail,
 * the test comes before the output is written.
 */
#include "platform/lumetra/Lumetra.h"

#include <cmath>

namespace {

// Below these the construction is degenerate: coincident points, parallel lines, collinear points.
constexpr double kMinLength = 1e-12;
constexpr double kMinSine = 1e-14;

// A point of the line: its offset along the left normal (-dirY, dirX).
LumPoint Foot(const LumLine& l)
{
    return {-l.m_dirY * l.m_offset, l.m_dirX * l.m_offset};
}

// The offset is the dot product of p with the left normal: through (3, 4) with direction (1, 0) it
// is 4, the line y = 4.
LumLine Through(const LumPoint& p, double dirX, double dirY)
{
    return {dirX, dirY, -dirY * p.m_x + dirX * p.m_y};
}

} // namespace

int L_P_P(const LumPoint* p1, const LumPoint* p2, LumLine* line)
{
    const double dx = p2->m_x - p1->m_x;
    const double dy = p2->m_y - p1->m_y;
    const double len = std::sqrt(dx * dx + dy * dy);
    // The negated comparison also turns away a NaN length, which a plain len <= kMinLength would
    // let through.
    if (!(len > kMinLength)) {
        return 0;
    }
    *line = Through(*p1, dx / len, dy / len);
    return 1;
}

int P_P_P(const LumPoint* p1, const LumPoint* p2, LumPoint* mid)
{
    *mid = {(p1->m_x + p2->m_x) * 0.5, (p1->m_y + p2->m_y) * 0.5};
    return 1;
}

int L_L_P(const LumLine* line, const LumPoint* p, int mode, LumLine* out)
{
    if (mode == 1) {
        *out = Through(*p, -line->m_dirY, line->m_dirX);
        return 1;
    }
    if (mode == 0) {
        *out = Through(*p, line->m_dirX, line->m_dirY);
        return 1;
    }
    return 0;
}

int L_L_D(const LumLine* line, const double* distance, LumLine* out)
{
    // Moving right is moving against the left normal the offset is measured along.
    *out = {line->m_dirX, line->m_dirY, line->m_offset - *distance};
    return 1;
}

int P_L_L(const LumLine* a, const LumLine* b, LumPoint* out)
{
    // Normals (-dirY, dirX); solve na . X = offset a, nb . X = offset b.
    const double ax = -a->m_dirY, ay = a->m_dirX;
    const double bx = -b->m_dirY, by = b->m_dirX;
    // Both directions have unit length, so det is the sine of the angle from a to b and can be
    // compared with kMinSine directly.
    const double det = ax * by - ay * bx;
    if (!(std::fabs(det) > kMinSine)) {
        return 0;
    }
    *out = {(a->m_offset * by - ay * b->m_offset) / det, (ax * b->m_offset - a->m_offset * bx) / det};
    return 1;
}

int C_P_P_P(const LumPoint* a, const LumPoint* b, const LumPoint* c, LumCircle* circle)
{
    // Taking a as the origin shortens the equations; it is added back at the end. For (0, 0), (2,
    // 0), (0, 2): cross is 4, d is 8, ux and uy are both 1, so the centre is (1, 1) and the sense
    // +1.
    const double bx = b->m_x - a->m_x, by = b->m_y - a->m_y;
    const double cx = c->m_x - a->m_x, cy = c->m_y - a->m_y;
    const double cross = bx * cy - by * cx;
    const double lb = std::sqrt(bx * bx + by * by);
    const double lc = std::sqrt(cx * cx + cy * cy);
    // cross is lb * lc times the sine of the angle at a, so scaling the limit by both lengths
    // makes the collinearity test independent of the drawing's size.
    if (!(lb > kMinLength) || !(lc > kMinLength) || !(std::fabs(cross) > kMinSine * lb * lc)) {
        return 0;
    }
    const double d = 2.0 * cross;
    const double b2 = bx * bx + by * by;
    const double c2 = cx * cx + cy * cy;
    const double ux = (cy * b2 - by * c2) / d;
    const double uy = (bx * c2 - cx * b2) / d;
    circle->m_centreX = a->m_x + ux;
    circle->m_centreY = a->m_y + uy;
    circle->m_radius = std::sqrt(ux * ux + uy * uy);
    circle->m_sense = cross > 0.0 ? 1 : -1;
    return 1;
}

int P_L_C(const LumLine* line, const LumCircle* circle, const LumPoint* nearTo, LumPoint* out, int which)
{
    // Foot of the centre on the line, then half the chord either way along the direction.
    const LumPoint base = Foot(*line);
    const double along =
        (circle->m_centreX - base.m_x) * line->m_dirX + (circle->m_centreY - base.m_y) * line->m_dirY;
    const double fx = base.m_x + along * line->m_dirX;
    const double fy = base.m_y + along * line->m_dirY;
    const double ex = circle->m_centreX - fx, ey = circle->m_centreY - fy;
    // Square of half the chord, by Pythagoras: radius 5 and a centre 3 away from the line give 25
    // - 9 = 16, so the points lie 4 either side of the foot.
    const double rest = circle->m_radius * circle->m_radius - (ex * ex + ey * ey);
    if (rest < 0.0) {
        return 0;
    }
    const double half = std::sqrt(rest);
    const LumPoint ahead = {fx + half * line->m_dirX, fy + half * line->m_dirY};
    const LumPoint behind = {fx - half * line->m_dirX, fy - half * line->m_dirY};
    // A given nearTo overrides which; at equal distances the point further along the line wins.
    if (nearTo != nullptr) {
        const double da = std::hypot(ahead.m_x - nearTo->m_x, ahead.m_y - nearTo->m_y);
        const double db = std::hypot(behind.m_x - nearTo->m_x, behind.m_y - nearTo->m_y);
        *out = db < da ? behind : ahead;
        return 1;
    }
    *out = which == 1 ? behind : ahead;
    return 1;
}
