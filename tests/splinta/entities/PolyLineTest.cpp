/*
 * Checks polylines made of straight pieces, arcs and gaps: finding points and segments by the
 * share of total length, reversing, copying, nearest points, and reloading from the host. Lengths
 * and points come from cached geometry, and a slower route that builds segment objects serves as
 * the reference; the two must agree exactly. Reload passes through a shared data buffer, after
 * which the polyline must own its vertices and its record must point at them. The first fixture
 * uses the well-behaved host core, the second a fake drawing that reports odd sizes, counts and
 * addresses, to show that a refused reload changes nothing.
 */
#include "FakeDrawing.h"
#include "HostCoreFixture.h"

#include "splinta/geometry/Box2D.h"
#include "splinta/plugin/EntityDataBuffer.h"
#include "splinta/plugin/entities/ZorvPolyLine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// The test of a buffer that cannot be allocated needs new (nothrow) to answer null, not abort.
extern "C" const char* __asan_default_options()
{
    // The sanitizer's runtime looks this function up by its C name at start-up, so it has to stay
    // outside the unnamed namespace.
    return "allocator_may_return_null=1";
}
#endif

namespace {

constexpr double kPi = std::numbers::pi;
// As a vertex's h this marks the segment ending there as a gap. NaN is unequal to itself, so it
// has to be tested with isnan or by its bytes, not with ==.
const double kGap = std::numeric_limits<double>::quiet_NaN();

// A vertex is written h, x, y. Segment i runs from vertex i - 1 to vertex i and takes its bulge
// from vertex i, so segments count from 1.
CZorvPolyLine Make(const std::vector<PolyVertex_t>& v)
{
    CZorvPolyLine p;
    p.SetVertices(v.data(), static_cast<int>(v.size()));
    return p;
}

using PolyLineTest = HostCoreFixture;

// A host that misbehaves on purpose, behind the recording gate.
class CarelessHostTest : public ::testing::Test {
protected:
    // The data buffer is shared and outlives a test. Freeing it first makes Reload ask this host
    // for the size; freeing it afterwards keeps an odd size from reaching the next test.
    CarelessHostTest() { FreeEntityDataBuffer(); }
    ~CarelessHostTest() override { FreeEntityDataBuffer(); }

    // Must be declared before the drawing, whose constructor installs its answer function in the
    // gate.
    RecordingGate gate;
    FakeDrawing drawing{gate};
};

// Straight pieces, arcs bulging either way, a gap, a zero-length piece, an arc on coincident ends;
// vertex 0 carries an h of its own, which belongs to no segment but must survive reversing.
const std::vector<PolyVertex_t> kMixed = {
    {0.25, 0, 0}, {0, 10, 0},  {5, 20, 0},    {-3, 20, 8},    {kGap, 30, 8},   {0, 35, 12},
    {0, 35, 12},  {2, 35, 12}, {-12, 20, 20}, {1e-5, 10, 20}, {0.9e-5, 0, 20}, {0.7, 0, 30},
};

// With a total of 20, t = 0.75 means 15 along: 10 for the first piece and 5 up the second. At the
// corner, t = 0.5, the first piece answers, so the angle is still 0.
TEST_P(PolyLineTest, LShapedPolyline)
{
    const CZorvPolyLine p = Make({{0, 0, 0}, {0, 10, 0}, {0, 10, 10}});
    EXPECT_EQ(20.0, p.GetLength());
    EXPECT_EQ(10.0, p.SegmentLength(1));
    const struct {
        double t, x, y, angle;
    } cases[] = {
        {0.25, 5, 0, 0}, {0.5, 10, 0, 0}, {0.75, 10, 5, kPi / 2}, {0.0, 0, 0, 0}, {1.0, 10, 10, kPi / 2},
    };
    for (const auto& c : cases) {
        double pt[2], angle = -1;
        ASSERT_TRUE(p.PointAt(c.t, pt, &angle)) << c.t;
        EXPECT_NEAR(c.x, pt[0], 1e-12) << c.t;
        EXPECT_NEAR(c.y, pt[1], 1e-12) << c.t;
        EXPECT_DOUBLE_EQ(c.angle, angle) << c.t;
    }
    double u = -1;
    EXPECT_EQ(1, p.FindSegment(0.5, &u)); // the first segment whose end is not before the target
    EXPECT_EQ(1.0, u);
    EXPECT_EQ(2, p.FindSegment(1.0, &u));
    EXPECT_EQ(1.0, u);
    double pt[2];
    // 1.0001 asks for 20.002 of 20, so no segment ends late enough and there is no point. The
    // parameter is not clamped to the end.
    EXPECT_EQ(-1, p.FindSegment(1.0001, &u));
    EXPECT_FALSE(p.PointAt(1.0001, pt, nullptr));
}

// h is the height of the arc above its chord. With a chord of 10 and h = 5 the radius is (5 * 5 +
// 5 * 5) / (2 * 5) = 5, a half circle of length 5 pi. A positive h bulges to the left of the
// direction of travel, a negative one to the right, and the radius stays positive for both.
TEST_P(PolyLineTest, SemicircleBulgesBySignOfH)
{
    const struct {
        double h, middleY, startDirY;
    } cases[] = {{5, 5, 1}, {-5, -5, -1}};
    for (const auto& c : cases) {
        const CZorvPolyLine p = Make({{0, 0, 0}, {c.h, 10, 0}});
        EXPECT_NEAR(5 * kPi, p.GetLength(), 1e-9);
        const auto seg = p.SegmentEntity(1, false);
        ASSERT_EQ(5, seg->GetType());
        EXPECT_NEAR(5, seg->Record()->m_arc.m_radius, 1e-9);
        double pt[2], angle;
        p.PointAt(0.0, pt, &angle);
        EXPECT_NEAR(0, pt[0], 1e-9);
        EXPECT_NEAR(0, pt[1], 1e-9);
        // Cosine and sine are compared instead of the angle, so that a difference of whole turns
        // does not count.
        EXPECT_NEAR(0, std::cos(angle), 1e-9);
        EXPECT_NEAR(c.startDirY, std::sin(angle), 1e-9);
        p.PointAt(0.5, pt, &angle);
        EXPECT_NEAR(5, pt[0], 1e-9) << c.h;
        EXPECT_NEAR(c.middleY, pt[1], 1e-9) << c.h;
        EXPECT_NEAR(1, std::cos(angle), 1e-9); // heading on towards the end
        p.PointAt(1.0, pt, &angle);
        EXPECT_NEAR(10, pt[0], 1e-9);
        EXPECT_NEAR(0, pt[1], 1e-9);
    }
}

// Covers flat arcs, arcs beyond a half circle (h = 8 on a chord of 10) and slanted chords. At h =
// 0.01 on a chord of 10 the radius is about 1250, and subtracting such large numbers costs digits,
// hence the wider tolerance of 1e-7.
TEST_P(PolyLineTest, ArcsRunFromStartToEndThroughTheirMiddle)
{
    const struct {
        double px, py, nx, ny, h;
    } cases[] = {
        {0, 0, 10, 0, 1},    {0, 0, 10, 0, -1},  {0, 0, 10, 0, 8},      {0, 0, 10, 0, -8},
        {3, -2, -4, 5, 0.5}, {3, -2, -4, 5, -6}, {-1, -1, -1, 9, 0.01}, {7, 7, 2, 7, -2.5},
    };
    for (const auto& c : cases) {
        const CZorvPolyLine p = Make({{0, c.px, c.py}, {c.h, c.nx, c.ny}});
        // The middle lies h to the left of the chord P -> N.
        const double len = std::hypot(c.nx - c.px, c.ny - c.py);
        // (-dy, dx) / len is the unit normal to the left of the chord. For (0, 0) to (10, 0) and h
        // = 8 the middle is (5 - 0, 0 + 8 * 10 / 10) = (5, 8).
        const double ax = (c.px + c.nx) / 2 - c.h * (c.ny - c.py) / len;
        const double ay = (c.py + c.ny) / 2 + c.h * (c.nx - c.px) / len;
        double pt[2];
        p.PointAt(0.0, pt, nullptr);
        EXPECT_NEAR(c.px, pt[0], 1e-7);
        EXPECT_NEAR(c.py, pt[1], 1e-7);
        p.PointAt(0.5, pt, nullptr);
        EXPECT_NEAR(ax, pt[0], 1e-7) << c.px << " " << c.h;
        EXPECT_NEAR(ay, pt[1], 1e-7) << c.px << " " << c.h;
        p.PointAt(1.0, pt, nullptr);
        EXPECT_NEAR(c.nx, pt[0], 1e-7);
        EXPECT_NEAR(c.ny, pt[1], 1e-7);
    }
}

// Unlike a line, a polyline keeps no reversed flag: its vertices are rewritten. As h is stored at
// a segment's end, it must move to the other end and change sign, or arcs would bulge the wrong
// way or belong to the wrong piece.
TEST_P(PolyLineTest, ReverseMirrorsEachSegmentAndTwiceRestoresEverything)
{
    CZorvPolyLine p = Make(kMixed);
    const CZorvPolyLine original = p;
    p.Reverse();
    EXPECT_FALSE(p.IsReversed());
    EXPECT_NEAR(original.GetLength(), p.GetLength(), 1e-9);
    // At a joint the segment ending there answers, which is a different neighbour in each
    // direction, so the angles need not be opposite. Starting at 0.013 avoids beginning on the
    // first vertex. In gaps or elsewhere, both must agree on whether there is a point.
    for (double t = 0.013; t < 1; t += 0.05) {
        double a[2], b[2], angleA, angleB;
        ASSERT_EQ(original.PointAt(t, a, &angleA), p.PointAt(1 - t, b, &angleB)) << t;
        EXPECT_NEAR(a[0], b[0], 1e-7) << t;
        EXPECT_NEAR(a[1], b[1], 1e-7) << t;
        EXPECT_NEAR(std::cos(angleA), -std::cos(angleB), 1e-7) << t;
        EXPECT_NEAR(std::sin(angleA), -std::sin(angleB), 1e-7) << t;
    }
    p.Reverse();
    // The count must match before the bytes are compared, since the comparison reads that many
    // vertices from both arrays.
    ASSERT_EQ(original.GetVertexCount(), p.GetVertexCount());
    // Comparing bytes covers the NaN of the gap, which == would report as different, and the
    // unused h of vertex 0.
    EXPECT_EQ(0, std::memcmp(original.GetVertices(), p.GetVertices(), sizeof(PolyVertex_t) * kMixed.size()));
    EXPECT_TRUE(std::isnan(p.GetVertices()[4].m_h));
}

// The gap adds nothing to the length, so the total is 20, not 30. t = 0.75 is 15 along, which is 5
// into the last piece, at x = 25.
TEST_P(PolyLineTest, GapsHaveNoLengthAndNoPoints)
{
    const CZorvPolyLine p = Make({{0, 0, 0}, {0, 10, 0}, {kGap, 20, 0}, {0, 30, 0}});
    EXPECT_EQ(20.0, p.GetLength());
    EXPECT_EQ(0.0, p.SegmentLength(2));
    EXPECT_EQ(nullptr, p.SegmentEntity(2, false));
    // With true as the second argument a gap still yields its chord as a line.
    EXPECT_EQ(3, p.SegmentEntity(2, true)->GetType());
    double pt[2];
    ASSERT_TRUE(p.PointAt(0.5, pt, nullptr));
    EXPECT_EQ(10.0, pt[0]);
    ASSERT_TRUE(p.PointAt(0.75, pt, nullptr));
    EXPECT_EQ(25.0, pt[0]);

    // When the first segment is a gap, t = 0 falls on it, because its end at length 0 is not
    // before the target, and there is no point. At t = 0.5 the target is 2.5 of 5, so x = 5 + 2.5.
    const CZorvPolyLine first = Make({{0, 0, 0}, {kGap, 5, 0}, {0, 10, 0}});
    EXPECT_FALSE(first.PointAt(0.0, pt, nullptr));
    ASSERT_TRUE(first.PointAt(0.5, pt, nullptr));
    EXPECT_EQ(7.5, pt[0]);
}

// Without a segment the total length is 0; both routes must answer that there is no point rather
// than divide by it or read a missing vertex.
TEST_P(PolyLineTest, FewerThanTwoVerticesHaveNoLengthAndNoPoints)
{
    for (const auto& v : {std::vector<PolyVertex_t>{}, std::vector<PolyVertex_t>{{0, 4, 4}}}) {
        const CZorvPolyLine p = Make(v);
        double pt[2], u;
        EXPECT_EQ(0.0, p.GetLength());
        EXPECT_EQ(-1, p.FindSegment(0.0, &u));
        EXPECT_FALSE(p.PointAt(0.0, pt, nullptr));
        EXPECT_FALSE(p.PointAtViaSegments(0.0, pt, nullptr));
    }
}

// The limit is 1e-5 on the size of h, with the limit itself still an arc and 0.9e-5 a line,
// whichever the sign.
TEST_P(PolyLineTest, CurvedSegmentThatCannotBeBuiltIsStraight)
{
    const struct {
        double h;
        uint16_t type;
    } cases[] = {{1e-5, 5}, {-1e-5, 5}, {0.9e-5, 3}, {0, 3}};
    for (const auto& c : cases) {
        const CZorvPolyLine p = Make({{0, 0, 0}, {c.h, 10, 0}});
        EXPECT_EQ(c.type, p.SegmentEntity(1, false)->GetType()) << c.h;
    }
    // Coincident ends: no arc, so the zero-length chord; its point is the vertex, not 0/0.
    const CZorvPolyLine p = Make({{0, 3, 3}, {2, 3, 3}, {0, 6, 3}});
    EXPECT_EQ(3, p.SegmentEntity(1, false)->GetType());
    EXPECT_EQ(0.0, p.SegmentLength(1));
    double pt[2], angle;
    ASSERT_TRUE(p.PointAt(0.0, pt, &angle));
    EXPECT_EQ(3.0, pt[0]);
    EXPECT_EQ(3.0, pt[1]);
    ASSERT_TRUE(p.PointAtViaSegments(0.0, pt, &angle));
    EXPECT_EQ(3.0, pt[0]);
}

TEST_P(PolyLineTest, CopiesOwnTheirVerticesAndCopyFromKeepsHandleAndPlacement)
{
    CZorvPolyLine src = Make({{0, 0, 0}, {2, 4, 0}});
    // A recognisable byte pattern, so that one byte sampled below tells whether the attributes
    // were carried over.
    std::memset(src.Record()->m_attributes, 0x5A, sizeof(src.Record()->m_attributes));
    src.SetHandle(77);
    src.Placement().Set(0, 3, 8.0);

    CZorvPolyLine dst = Make({{0, 1, 1}});
    dst.SetHandle(5);
    dst.Placement().Set(1, 3, -3.0);
    // CopyFrom takes vertices and attributes but leaves the target's identity alone: the handle
    // stays 5, the -3 stays, and the source's 8 does not arrive.
    dst.CopyFrom(src);
    EXPECT_EQ(5u, dst.GetHandle());
    EXPECT_EQ(0.0, dst.Placement().Get(0, 3));
    EXPECT_EQ(-3.0, dst.Placement().Get(1, 3));
    EXPECT_EQ(0x5A, dst.Record()->m_attributes[9]);
    ASSERT_EQ(2, dst.GetVertexCount());
    EXPECT_NE(src.GetVertices(), dst.GetVertices());
    // The record holds a raw pointer to the vertices. If it still named the source's array, it
    // would go stale as soon as the source changed.
    EXPECT_EQ(dst.GetVertices(), dst.Record()->m_polyline.m_vertices);
    EXPECT_EQ(2, dst.Record()->m_polyline.m_vertexCount);

    const CZorvPolyLine copy = src;
    // Emptying the source shows that the constructed copy has its own array. Its arc has chord 4
    // and h 2, a half circle of radius 2, hence the length 2 pi.
    src.SetVertices(nullptr, 0);
    ASSERT_EQ(2, copy.GetVertexCount());
    EXPECT_EQ(copy.GetVertices(), copy.Record()->m_polyline.m_vertices);
    EXPECT_EQ(4.0, copy.GetVertices()[1].m_x);
    EXPECT_NEAR(2 * kPi, copy.GetLength(), 1e-9);
}

// Compares both routes for exact equality, not within a tolerance, so the cached arithmetic has to
// round the same way as the segment objects do.
void ExpectCacheMatchesSegmentObjects(const CZorvPolyLine& p)
{
    ASSERT_EQ(p.GetLengthViaSegments(), p.GetLength());
    std::vector<double> ts;
    // Runs to 1.05, so the answers past the end are compared as well.
    for (int k = 0; k <= 210; ++k) {
        ts.push_back(k * 0.005);
    }
    // The exact segment boundaries, where the search is most delicate.
    double acc = 0;
    for (int i = 1; i < p.GetVertexCount(); ++i) {
        ASSERT_EQ(p.SegmentLengthViaSegments(i), p.SegmentLength(i)) << i;
        acc += p.SegmentLength(i);
        // Dividing by the length and multiplying again may land just before or just after the
        // joint; both routes must then still choose the same segment.
        ts.push_back(acc / p.GetLength());
    }
    for (const double t : ts) {
        // Both start from the same odd value, so a u written by one route and left alone by the
        // other shows up when no segment is found.
        double u1 = -7, u2 = -7;
        ASSERT_EQ(p.FindSegmentViaSegments(t, &u2), p.FindSegment(t, &u1)) << t;
        EXPECT_EQ(u2, u1) << t;
        double a[2] = {0, 0}, b[2] = {0, 0}, angleA = 0, angleB = 0;
        ASSERT_EQ(p.PointAtViaSegments(t, b, &angleB), p.PointAt(t, a, &angleA)) << t;
        EXPECT_EQ(b[0], a[0]) << t;
        EXPECT_EQ(b[1], a[1]) << t;
        EXPECT_EQ(angleB, angleA) << t;
    }
}

// The gate takes over before the polyline is made, so its calls are counted. The first comparison
// fills the cache; the 202 queries after it must add no call.
TEST_P(PolyLineTest, CachedGeometryAnswersLikeTheSegmentObjectsWithoutHostCalls)
{
    RecordingGate gate; // counts every call the module makes
    CZorvPolyLine p = Make(kMixed);
    ExpectCacheMatchesSegmentObjects(p);

    const size_t before = gate.calls.size();
    double pt[2], angle, u;
    for (int k = 0; k <= 100; ++k) {
        p.PointAt(k / 100.0, pt, &angle);
        p.FindSegment(k / 100.0, &u);
    }
    p.GetLength();
    EXPECT_EQ(before, gate.calls.size());
    p.PointAtViaSegments(0.5, pt, &angle);
    EXPECT_LT(before, gate.calls.size()); // the segment objects do ask the host

    // Every change of the vertices drops the cache.
    p.SetVertices(kMixed.data(), 6);
    ExpectCacheMatchesSegmentObjects(p);
    p.Reverse();
    ExpectCacheMatchesSegmentObjects(p);
    // The source is a temporary that is gone after this statement, so its vertices must have been
    // copied by the time the cache is rebuilt.
    p.CopyFrom(Make({{0, 0, 0}, {-4, 0, 10}, {kGap, 3, 3}, {0, 9, 9}}));
    ExpectCacheMatchesSegmentObjects(p);
}

// The length is 20 for the two straight pieces plus 5 pi for the arc; the gap adds none. From (30,
// 9) the gap's chord would be just 1 away, but the answer is (10, 9) at 19 along. Equal distances
// keep the earlier segment, so a later one must be strictly nearer.
TEST_P(PolyLineTest, ExtentAndNearestPointSkipGaps)
{
    const CZorvPolyLine p = Make({{0, 0, 0}, {0, 10, 0}, {0, 10, 10}, {kGap, 50, 10}, {5, 60, 10}});
    Box2D box;
    p.GetExtent(box);
    EXPECT_NEAR(0, box.m_minX, 1e-9);
    EXPECT_NEAR(0, box.m_minY, 1e-9);
    EXPECT_NEAR(60, box.m_maxX, 1e-9);
    EXPECT_NEAR(15, box.m_maxY, 1e-9); // the arc's top
    const struct {
        double qx, qy, nx, ny, distance, t;
    } cases[] = {
        {12, 5, 10, 5, 2, 15 / (20 + 5 * kPi)},
        {5, 5, 5, 0, 5, 5 / (20 + 5 * kPi)},     // as near to both straight pieces: the first one stays
        {30, 9, 10, 9, 20, 19 / (20 + 5 * kPi)}, // the gap's chord is not a segment
        {55, 30, 55, 15, 15, (20 + 2.5 * kPi) / (20 + 5 * kPi)},
    };
    for (const auto& c : cases) {
        const double q[2] = {c.qx, c.qy};
        double n[2], t = -1;
        EXPECT_NEAR(c.distance, p.NearestPoint(q, n, &t), 1e-9) << c.qx;
        EXPECT_NEAR(c.nx, n[0], 1e-9);
        EXPECT_NEAR(c.ny, n[1], 1e-9);
        EXPECT_NEAR(c.t, t, 1e-9);
        // RelativePosition must give the same t as NearestPoint, also for points off the curve.
        EXPECT_NEAR(c.t, p.RelativePosition(q), 1e-9);
    }
}

TEST_P(PolyLineTest, ReloadCopiesTheVerticesOutOfTheSharedBuffer)
{
    const uint32_t h =
        drawing.AddPolyline({{0, 1, 1}, {0, 4, 5}, {-2, 9, 5}}, ostrana::Mat4::Translation({10, 20, 30}));
    CZorvPolyLine p = Make({{0, 0, 0}, {0, 1, 0}});
    double pt[2];
    p.PointAt(1.0, pt, nullptr); // fill the cache with the old vertices
    p.SetHandle(h);
    // The cache was filled with the old vertices above, so a cache not dropped here would put t =
    // 1 at x = 1 instead of 9.
    ASSERT_TRUE(p.Reload());

    ASSERT_EQ(3, p.GetVertexCount());
    EXPECT_EQ(9.0, p.GetVertices()[2].m_x);
    EXPECT_EQ(-2.0, p.GetVertices()[2].m_h);
    EXPECT_EQ(p.GetVertices(), p.Record()->m_polyline.m_vertices);
    // The next read may overwrite the shared buffer, so the record must not be left pointing into
    // it.
    EXPECT_NE(GetEntityDataBuffer(), static_cast<void*>(p.Record()->m_polyline.m_vertices));
    EXPECT_EQ(3, p.Record()->m_polyline.m_vertexCount);
    double w[3];
    // Vertex (4, 5) moved by (10, 20, 30) gives (14, 25, 30), which shows that the placement was
    // read along with the vertices. Indices outside 0 to count - 1 are refused.
    ASSERT_TRUE(p.VertexToWorld(1, w));
    EXPECT_EQ(14.0, w[0]);
    EXPECT_EQ(25.0, w[1]);
    EXPECT_EQ(30.0, w[2]);
    EXPECT_FALSE(p.VertexToWorld(3, w));
    EXPECT_FALSE(p.VertexToWorld(-1, w));
    ASSERT_TRUE(p.PointAt(1.0, pt, nullptr));
    EXPECT_NEAR(9.0, pt[0], 1e-9);
    ExpectCacheMatchesSegmentObjects(p);
}

// Two ways to fail: the line can be read but has the wrong type, while the removed polyline cannot
// be read at all. In the first case the host has data to deliver, so it must not reach the
// polyline before the type has been checked.
TEST_P(PolyLineTest, FailedReloadKeepsVerticesRecordAndPlacement)
{
    const uint32_t line = drawing.AddLine({0, 0}, {1, 1}, ostrana::Mat4::Translation({1, 1, 1}));
    const uint32_t gone = drawing.AddPolyline({{0, 0, 0}, {0, 8, 8}});
    drawing.Remove(gone);
    for (const uint32_t handle : {line, gone}) {
        CZorvPolyLine p = Make({{0, 0, 0}, {0, 3, 4}});
        p.SetHandle(handle);
        EXPECT_FALSE(p.Reload());
        EXPECT_EQ(22, p.GetType());
        EXPECT_EQ(handle, p.GetHandle());
        ASSERT_EQ(2, p.GetVertexCount());
        EXPECT_EQ(3.0, p.GetVertices()[1].m_x);
        EXPECT_EQ(p.GetVertices(), p.Record()->m_polyline.m_vertices);
        EXPECT_EQ(2, p.Record()->m_polyline.m_vertexCount);
        EXPECT_EQ(0.0, p.Placement().Get(0, 3));
        EXPECT_EQ(5.0, p.GetLength());
    }
}

// A host answer of 0 falls back to 32767, and 40000 is cut to the same value, the largest a signed
// 16-bit number can hold; 1000 passes unchanged. The buffer is freed in each round because the
// size would otherwise remain from the round before.
TEST_F(CarelessHostTest, ReloadHandsOverTheSharedBufferWithItsRealSize)
{
    const struct {
        uint32_t hostSize;
        uint16_t passed;
    } cases[] = {{0, 32767}, {1000, 1000}, {40000, 32767}};
    drawing.entities[8] = {22, {{0, 0, 0}, {0, 1, 0}}};
    for (const auto& c : cases) {
        FreeEntityDataBuffer();
        drawing.maxDataSize = c.hostSize;
        CZorvPolyLine p;
        p.SetHandle(8);
        ASSERT_TRUE(p.Reload());
        EXPECT_EQ(GetEntityDataBuffer(), drawing.lastBuffer);
        EXPECT_EQ(c.passed, drawing.lastBufferSize) << c.hostSize;
        EXPECT_EQ(2, p.GetVertexCount());
    }
}

// Each case breaks one condition: the first a count that exceeds the buffer, the second an address
// that lies elsewhere although the count is plausible. In both, the old vertices, the record's
// pointer and the placement must survive.
TEST_F(CarelessHostTest, ReloadTakesNoVertexFromOutsideTheBufferItPassed)
{
    std::vector<FakeVertex> forty;
    for (int i = 0; i < 40; ++i) {
        forty.push_back({0, double(i), 0});
    }
    const struct {
        const char* what;
        uint16_t extraClaimed;
        bool outside;
    } cases[] = {
        {"more vertices claimed than the buffer holds", 2, false},
        {"vertices outside the buffer handed over", 0, true},
    };
    for (const auto& c : cases) {
        FreeEntityDataBuffer();
        // The forty real vertices take 960 bytes and fit. Claiming two more makes 42 * 24 = 1008
        // bytes, just over the 1000 passed.
        drawing.maxDataSize = 1000; // room for 41 vertices
        drawing.entities[7] = {22, forty, {1, 1, 1}};
        drawing.extraVerticesClaimed = c.extraClaimed;
        drawing.pointOutsideBuffer = c.outside;

        CZorvPolyLine p = Make({{0, 0, 0}, {0, 3, 4}});
        p.SetHandle(7);
        EXPECT_FALSE(p.Reload()) << c.what;
        ASSERT_EQ(2, p.GetVertexCount()) << c.what;
        EXPECT_EQ(3.0, p.GetVertices()[1].m_x) << c.what;
        EXPECT_EQ(p.GetVertices(), p.Record()->m_polyline.m_vertices) << c.what;
        EXPECT_EQ(0.0, p.Placement().Get(0, 3)) << c.what;
    }
}

// When the buffer cannot be allocated, Reload has to give up before asking for the entity, so the
// gate must have seen no ReadEntity, code 0x1E.
TEST_F(CarelessHostTest, ReloadWithoutABufferDoesNotReadTheEntity)
{
    drawing.maxDataSize = 0xFFFFFFF0u; // no such allocation in a 32-bit process
    drawing.entities[3] = {22, {{0, 0, 0}, {0, 1, 0}}};
    CZorvPolyLine p;
    p.SetHandle(3);
    EXPECT_FALSE(p.Reload());
    EXPECT_EQ(0u, gate.Count(0x1E));
}

} // namespace

// Gives the PolyLineTest cases their placement convention; the careless host's tests are plain
// TEST_F and run once.
SPLINTA_ON_BOTH_PLACEMENT_CONVENTIONS(PolyLineTest);
