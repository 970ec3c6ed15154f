/*
 * Checks the plane geometry functions for points, lines and circles, which return 1 on success and
 * 0 when there is no result, and write the result through their last pointer or, in P_L_C, the one
 * before the selector. Most cases build lines from points and feed them to further functions, then
 * compare against coordinates worked out by hand. Refusals are tested with an output filled
 * beforehand, whose values must survive the call.
 */
#include "platform/lumetra/Lumetra.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Tolerance for the dot product of two directions; computed coordinates are compared with the
// wider 1e-9.
constexpr double kEps = 1e-12;

// A point of a line: where the perpendicular through the origin meets it.
LumPoint PointOn(const LumLine& l)
{
    LumLine normal;
    const LumPoint origin{0.0, 0.0};
    // Selector 1 asks for the perpendicular through the point.
    L_L_P(&l, &origin, 1, &normal);
    LumPoint p{};
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value.
    EXPECT_EQ(1, P_L_L(&l, &normal, &p));
    return p;
}

// Signed side of q relative to the line p1 -> p2: positive on the left.
double Side(const LumPoint& p1, const LumPoint& p2, const LumPoint& q)
{
    // The cross product, which is the distance times the chord's length: for (0,0) -> (10,0) and q
    // = (0,-2) it is -20, and the caller divides by 10 to get -2.
    return (p2.m_x - p1.m_x) * (q.m_y - p1.m_y) - (p2.m_y - p1.m_y) * (q.m_x - p1.m_x);
}

TEST(Lumetra, LineThroughCoincidentPointsIsRefusedAndLeavesTheOutput)
{
    const LumPoint p{3.0, 4.0};
    LumLine l{7.0, 8.0, 9.0};
    EXPECT_EQ(0, L_P_P(&p, &p, &l));
    EXPECT_EQ(7.0, l.m_dirX);
    EXPECT_EQ(9.0, l.m_offset);
}

TEST(Lumetra, PositiveParallelDistanceLiesRightOfTheDirection)
{
    const struct {
        LumPoint p1, p2;
        double distance;
    } cases[] = {
        {{0, 0}, {10, 0}, 2.0}, {{0, 0}, {10, 0}, -2.0},  {{1, 1}, {1, -5}, 3.0},
        {{-2, 3}, {4, 9}, 0.5}, {{5, 5}, {-5, -5}, -1.5},
    };
    for (const auto& c : cases) {
        LumLine l0, l3;
        ASSERT_EQ(1, L_P_P(&c.p1, &c.p2, &l0));
        ASSERT_EQ(1, L_L_D(&l0, &c.distance, &l3));
        const LumPoint q = PointOn(l3);
        const double chord = std::hypot(c.p2.m_x - c.p1.m_x, c.p2.m_y - c.p1.m_y);
        // Side() is positive on the left: a positive distance must give a negative side.
        EXPECT_NEAR(-c.distance, Side(c.p1, c.p2, q) / chord, 1e-9);
    }
}

TEST(Lumetra, PerpendicularThroughMidpointMeetsTheChordThere)
{
    const LumPoint p{2.0, 1.0}, n{8.0, 5.0};
    LumLine l0, l2;
    LumPoint m, f;
    ASSERT_EQ(1, L_P_P(&p, &n, &l0));
    ASSERT_EQ(1, P_P_P(&p, &n, &m));
    EXPECT_DOUBLE_EQ(5.0, m.m_x);
    EXPECT_DOUBLE_EQ(3.0, m.m_y);
    ASSERT_EQ(1, L_L_P(&l0, &m, 1, &l2));
    EXPECT_NEAR(0.0, l0.m_dirX * l2.m_dirX + l0.m_dirY * l2.m_dirY, kEps);
    ASSERT_EQ(1, P_L_L(&l0, &l2, &f));
    EXPECT_NEAR(5.0, f.m_x, 1e-9);
    EXPECT_NEAR(3.0, f.m_y, 1e-9);
    LumLine unused;
    // Selector 2 is refused even though line and point are valid.
    EXPECT_EQ(0, L_L_P(&l0, &m, 2, &unused));
}

TEST(Lumetra, ParallelLinesHaveNoIntersection)
{
    // Both directions have slope 1/2, (4,2) and (8,4), and the second line runs 1 higher, so they
    // are parallel but distinct.
    const LumPoint a{0, 0}, b{4, 2}, c{0, 1}, d{8, 5};
    LumLine l1, l2;
    L_P_P(&a, &b, &l1);
    L_P_P(&c, &d, &l2);
    LumPoint out{-1.0, -1.0};
    EXPECT_EQ(0, P_L_L(&l1, &l2, &out));
    EXPECT_EQ(-1.0, out.m_x);
}

TEST(Lumetra, CircleThroughThreePointsWithItsSense)
{
    const struct {
        LumPoint a, b, c;
        double cx, cy, r;
        int sense;
    } cases[] = {
        {{0, 0}, {5, -5}, {10, 0}, 5, 0, 5, 1}, // below the chord: counter-clockwise
        {{0, 0}, {5, 5}, {10, 0}, 5, 0, 5, -1}, // above the chord: clockwise
        {{1, 2}, {4, 6}, {-2, 6}, 1, 5.125, 3.125, 1},
    };
    for (const auto& c : cases) {
        LumCircle circle{};
        ASSERT_EQ(1, C_P_P_P(&c.a, &c.b, &c.c, &circle));
        EXPECT_NEAR(c.cx, circle.m_centreX, 1e-9);
        EXPECT_NEAR(c.cy, circle.m_centreY, 1e-9);
        EXPECT_NEAR(c.r, circle.m_radius, 1e-9);
        EXPECT_EQ(c.sense, circle.m_sense);
        for (const LumPoint& p : {c.a, c.b, c.c}) {
            EXPECT_NEAR(c.r, std::hypot(p.m_x - circle.m_centreX, p.m_y - circle.m_centreY), 1e-9);
        }
    }
}

TEST(Lumetra, CollinearOrCoincidentPointsGiveNoCircle)
{
    const LumPoint a{0, 0}, b{5, 0}, c{10, 0};
    // The 3 is the radius checked at the end; both refusals must leave it alone.
    LumCircle circle{1, 2, 3, 4, 0};
    EXPECT_EQ(0, C_P_P_P(&a, &b, &c, &circle));
    EXPECT_EQ(0, C_P_P_P(&a, &a, &c, &circle));
    EXPECT_EQ(3.0, circle.m_radius);
}

TEST(Lumetra, LineCircleIntersectionChoosesByDirectionOrNearPoint)
{
    // q lies (3,4) from the centre, so exactly 5 away and on the circle. The line from the centre
    // to q therefore meets the circle at q = (5,5) ahead and at (-1,-3) behind.
    const LumCircle circle{2.0, 1.0, 5.0, 1, 0};
    const LumPoint centre{2.0, 1.0}, q{2.0 + 3.0, 1.0 + 4.0};
    LumLine l;
    ASSERT_EQ(1, L_P_P(&centre, &q, &l));
    LumPoint ahead, behind, nearest;
    ASSERT_EQ(1, P_L_C(&l, &circle, nullptr, &ahead, 0));
    ASSERT_EQ(1, P_L_C(&l, &circle, nullptr, &behind, 1));
    EXPECT_NEAR(5.0, ahead.m_x, 1e-9);
    EXPECT_NEAR(5.0, ahead.m_y, 1e-9);
    EXPECT_NEAR(-1.0, behind.m_x, 1e-9);
    EXPECT_NEAR(-3.0, behind.m_y, 1e-9);
    const LumPoint farSide{-10.0, -10.0};
    // Selector 0 gave (5,5) without a near point; with one, the nearer intersection wins over the
    // direction.
    ASSERT_EQ(1, P_L_C(&l, &circle, &farSide, &nearest, 0));
    EXPECT_NEAR(-1.0, nearest.m_x, 1e-9);

    // The line x = 20 misses the circle, which reaches no further than x = 2 + 5 = 7.
    const LumPoint m1{20, 0}, m2{20, 10};
    LumLine miss;
    L_P_P(&m1, &m2, &miss);
    LumPoint untouched{7.0, 7.0};
    EXPECT_EQ(0, P_L_C(&miss, &circle, nullptr, &untouched, 0));
    EXPECT_EQ(7.0, untouched.m_x);
}

} // namespace
