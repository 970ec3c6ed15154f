/*
 * Checks the geometry helpers at their numeric edges: differences that equal a tolerance, lengths
 * at the threshold, ties between components, angles near minus pi and empty boxes. Each test
 * builds its own values and shares no state with the others. Results expected to be untouched or
 * exactly representable are compared with EXPECT_EQ, while those that go through a square root or
 * a division mostly allow 1e-12 or a few units in the last place. Several tests reuse one object
 * for successive calls, so they also show that a call overwrites what the previous one left.
 */
#include "splinta/geometry/Box2D.h"
#include "splinta/geometry/Ebene.h"
#include "splinta/geometry/Geometry2D.h"
#include "splinta/geometry/MatrixRecord.h"
#include "splinta/geometry/Tolerance.h"
#include "splinta/geometry/UniVec3D.h"
#include "splinta/geometry/Vector3D.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

namespace {

constexpr double kPi = std::numbers::pi;

TEST(Tolerance, FloatEqualIsStrictAndRejectsNaN)
{
    // Comparisons with NaN are false, so NaN equals nothing here, not even itself, and a tolerance
    // of 1e9 does not change that.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The pair 0.0 and 1e-5 is the exact boundary: the difference is the tolerance itself and must
    // not count as equal. With 1.0 and 1.0 + 1e-5, rounding already puts the difference slightly
    // above 1e-5.
    const struct {
        double a, b, tol;
        bool equal;
    } cases[] = {
        {1.0, 1.0 + 1e-5, 1e-5, false}, {1.0, 1.0 + 0.9e-5, 1e-5, true}, {0.0, 1e-5, 1e-5, false},
        {0.0, -0.99e-5, 1e-5, true},    {nan, nan, 1.0, false},          {1.0, nan, 1e9, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.equal, FloatEqual(c.a, c.b, c.tol)) << c.a << " " << c.b;
    }
}

TEST(Vector3D, NormalizeNeedsALengthAboveItsThreshold)
{
    // A refused vector keeps its components, so callers can still read the original after a false
    // result.
    CVector3D tiny(1e-5, 0.0, 0.0);
    EXPECT_FALSE(tiny.Normalize());
    EXPECT_EQ(1e-5, tiny.m_x);

    CVector3D small(0.0, 1.1e-5, 0.0);
    EXPECT_TRUE(small.Normalize());
    EXPECT_DOUBLE_EQ(1.0, small.m_y);

    // The length is 5, giving 3/5 and 4/5.
    CVector3D v(3.0, 0.0, 4.0);
    EXPECT_TRUE(v.Normalize());
    EXPECT_DOUBLE_EQ(0.6, v.m_x);
    EXPECT_DOUBLE_EQ(0.8, v.m_z);
}

TEST(Vector3D, SnapToZeroOnlyInsideTheTolerance)
{
    CVector3D v(5e-7, 1.0, -9e-7);
    v.SnapToZero();
    EXPECT_EQ(0.0, v.m_x);
    EXPECT_EQ(1.0, v.m_y);
    EXPECT_EQ(0.0, v.m_z);
    // A component of exactly 1e-6 survives with either sign, so the snap range excludes its limit,
    // whereas 9e-7 above becomes zero.
    CVector3D edge(1e-6, -1e-6, 2e-6);
    edge.SnapToZero();
    EXPECT_EQ(1e-6, edge.m_x);
    EXPECT_EQ(-1e-6, edge.m_y);
}

TEST(Vector3D, FreeFunctionsAndSamePoint)
{
    // The points differ by (3, 4, 0), so the distance is exactly 5 and no tolerance is needed.
    const CVector3D a(1.0, 2.0, 3.0), b(4.0, 6.0, 3.0);
    const CVector3D d = Difference(b, a);
    EXPECT_EQ(3.0, d.m_x);
    EXPECT_EQ(4.0, d.m_y);
    EXPECT_EQ(0.0, d.m_z);
    EXPECT_EQ(5.0, Distance(a, b));
    EXPECT_EQ(1.0 * 4.0 + 2.0 * 6.0 + 9.0, Dot(a, b));
    EXPECT_EQ(1.5, Divided(Scaled(a, 3.0), 2.0).m_x);
    CVector3D s = a;
    s.DivideBy(4.0);
    EXPECT_EQ(0.75, s.m_z);
    EXPECT_TRUE(IsSamePoint(a, CVector3D(1.0, 2.0 + 0.9e-5, 3.0)));
    // One point is the origin so that the difference is exactly 1e-5, without rounding; that is
    // already too far apart.
    EXPECT_FALSE(IsSamePoint(CVector3D(), CVector3D(1e-5, 0.0, 0.0)));
}

TEST(Vec3D, NormalizeThresholdIsFarSmaller)
{
    // CVector3D refuses this very length; CVec3D refuses only from 1e-8 downwards, so swapping the
    // two types changes which short vectors are accepted.
    CVec3D v(1e-5, 0.0, 0.0);
    EXPECT_TRUE(v.Normalize());
    EXPECT_DOUBLE_EQ(1.0, v.m_x);
    CVec3D limit(0.0, 1e-8, 0.0);
    EXPECT_FALSE(limit.Normalize());
    EXPECT_EQ(1e-8, limit.m_y);
    CVec3D above(0.0, 0.0, -2e-8);
    EXPECT_TRUE(above.Normalize());
    EXPECT_DOUBLE_EQ(-1.0, above.m_z);
}

// The expected vectors follow one rule: k is the largest component by magnitude, j the next one
// cyclically; u[j] = 1, u[k] = -d[j] / d[k], the third is 0, then the result is normalised. For
// (-3, 1, 0), k = x and j = y give (1/3, 1, 0), whose length is sqrt(10)/3, hence (1, 3, 0) /
// sqrt(10).
TEST(UniVec3D, MakePerpendicularFollowsTheLargestComponentEarlierOnTies)
{
    const double r2 = 1.0 / std::sqrt(2.0);
    const double r10 = 1.0 / std::sqrt(10.0);
    const struct {
        CVec3D d;
        double x, y, z;
    } cases[] = {
        {{0, 0, 5}, 1, 0, 0},          // k = z, j = x, m = y
        {{2, 2, 1}, -r2, r2, 0},       // tie x/y keeps x
        {{1, 2, 2}, 0, -r2, r2},       // tie y/z keeps y
        {{-3, 1, 0}, r10, 3 * r10, 0}, // k = x with a negative component
        {{0, -4, 1}, 0.0, 0.25 / std::sqrt(1.0625), 1.0 / std::sqrt(1.0625)},
    };
    for (const auto& c : cases) {
        CUniVec3D u;
        u.MakePerpendicular(c.d);
        EXPECT_NEAR(c.x, u.m_x, 1e-12) << c.d.m_x << c.d.m_y << c.d.m_z;
        EXPECT_NEAR(c.y, u.m_y, 1e-12);
        EXPECT_NEAR(c.z, u.m_z, 1e-12);
        // The direction is used unnormalised, since scaling it does not affect a zero dot product.
        EXPECT_NEAR(0.0, u.m_x * c.d.m_x + u.m_y * c.d.m_y + u.m_z * c.d.m_z, 1e-12);
    }
}

TEST(Ebene, PlaneFromNormalHasTheNormalisedDirectionAsNormal)
{
    CEbene plane; // the xy plane through the origin
    EXPECT_EQ(1.0, plane.m_u.m_x);
    EXPECT_EQ(1.0, plane.m_v.m_y);
    EXPECT_EQ(1.0, plane.m_n.m_z);
    EXPECT_EQ(0.0, plane.m_u.m_y + plane.m_v.m_x + plane.m_n.m_x + plane.m_p.m_x + plane.m_p.m_z);
    const CVec3D dirs[] = {{0, 0, 2}, {1, 1, 1}, {-3, 0.5, 2}, {0, -7, 0}};
    for (const CVec3D& d : dirs) {
        // The same plane is reused for each direction, so nothing of the previous axes may remain.
        plane.PlaneFromNormal(d);
        const double len = std::sqrt(d.m_x * d.m_x + d.m_y * d.m_y + d.m_z * d.m_z);
        EXPECT_NEAR(d.m_x / len, plane.m_n.m_x, 1e-12);
        EXPECT_NEAR(d.m_y / len, plane.m_n.m_y, 1e-12);
        EXPECT_NEAR(d.m_z / len, plane.m_n.m_z, 1e-12);
        EXPECT_NEAR(0.0,
                    plane.m_u.m_x * plane.m_v.m_x + plane.m_u.m_y * plane.m_v.m_y +
                        plane.m_u.m_z * plane.m_v.m_z,
                    1e-12);
        EXPECT_EQ(0.0, plane.m_p.m_x + plane.m_p.m_y + plane.m_p.m_z);
        const CVector3D q(2.0, -1.0, 4.0);
        // With the plane through the origin and a unit normal, the signed distance is just the dot
        // product of q and the normalised direction.
        EXPECT_NEAR((2.0 * d.m_x - d.m_y + 4.0 * d.m_z) / len, plane.SignedDistance(q), 1e-12);
    }
    // A direction along z brings back the default axes exactly, whatever plane was set before.
    plane.PlaneFromNormal(CVec3D(0, 0, 2));
    EXPECT_EQ(1.0, plane.m_u.m_x);
    EXPECT_EQ(1.0, plane.m_v.m_y);
}

TEST(Ebene, SetPlaneKeepsTheCrossProductUnnormalised)
{
    CEbene plane;
    // The normal is u x v = (0, 0, 2 * 3). The point lies 2 above the plane, yet the result is 2 *
    // 6 = 12: SignedDistance is a true distance only when the normal has unit length.
    plane.SetPlane(CPnt3D(0, 0, 1), CVec3D(2, 0, 0), CVec3D(0, 3, 0));
    EXPECT_EQ(6.0, plane.m_n.m_z);
    EXPECT_EQ(12.0, plane.SignedDistance(CPnt3D(5, 5, 3)));
}

TEST(Geometry2D, AngleNearMinusPiBecomesPlusPi)
{
    const double o[2] = {0.0, 0.0};
    // For y = -1e-9 atan2 gives about -pi + 1e-9, which is mapped to exactly +pi, so a direction
    // along the negative x axis does not flip sign through noise. At y = -1e-3 the angle is far
    // enough away to stay negative.
    const struct {
        double x, y, angle;
    } cases[] = {
        {-1.0, 0.0, kPi},      {-1.0, -1e-9, kPi},  {-1.0, -1e-3, std::atan2(-1e-3, -1.0)},
        {0.0, -1.0, -kPi / 2}, {1.0, 1.0, kPi / 4},
    };
    for (const auto& c : cases) {
        const double p[2] = {c.x, c.y};
        EXPECT_EQ(c.angle, Angle2D(o, p)) << c.x << " " << c.y;
    }
    const double a[2] = {1.0, 1.0}, b[2] = {4.0, 5.0};
    EXPECT_EQ(5.0, Distance2D(a, b));
}

TEST(Box2D, EmptyBoxIsNeutral)
{
    // An empty box has its limits inverted, minimum 1e36 and maximum -1e36, so the first Extend
    // sets both to the point and merging an empty box changes nothing.
    Box2D box;
    box.Extend(3.0, -2.0);
    EXPECT_EQ(3.0, box.m_minX);
    EXPECT_EQ(3.0, box.m_maxX);
    EXPECT_EQ(-2.0, box.m_minY);
    EXPECT_EQ(-2.0, box.m_maxY);
    box.Extend(-1.0, 4.0);
    Box2D empty;
    const Box2D before = box;
    box.Merge(empty);
    EXPECT_EQ(before.m_minX, box.m_minX);
    EXPECT_EQ(before.m_maxY, box.m_maxY);
    // Merging into an empty box takes over the other box's limits.
    empty.Merge(box);
    EXPECT_EQ(-1.0, empty.m_minX);
    EXPECT_EQ(4.0, empty.m_maxY);
    empty.Reset();
    EXPECT_EQ(1e36, empty.m_minX);
    EXPECT_EQ(-1e36, empty.m_maxY);
}

TEST(MatrixRecord, IdentityAndCopyKeepTheTrailingWord)
{
    MatrixRecord_t m;
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_EQ(r == c ? 1.0 : 0.0, m.Get(r, c));
        }
    }
    EXPECT_EQ(0u, m.m_reserved);

    MatrixRecord_t src;
    src.Set(0, 3, 7.5);
    src.Set(3, 1, -2.0);
    // Different values in the two records show whether the copy touches the trailing word: only
    // the elements may be transferred, and the target keeps 0x1234.
    src.m_reserved = 0xABCD;
    MatrixRecord_t dst;
    dst.m_reserved = 0x1234;
    dst.CopyMatrix(src);
    EXPECT_EQ(7.5, dst.Get(0, 3));
    EXPECT_EQ(-2.0, dst.Get(3, 1));
    EXPECT_EQ(0x1234u, dst.m_reserved);

    // Resetting an already used record clears the copied elements but again leaves the trailing
    // word alone.
    dst.InitIdentity();
    EXPECT_EQ(0.0, dst.Get(0, 3));
    EXPECT_EQ(1.0, dst.Get(3, 3));
    EXPECT_EQ(0x1234u, dst.m_reserved);
}

} // namespace
