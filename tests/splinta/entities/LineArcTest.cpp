/*
 * Checks lines and arcs as curves over a parameter t, the attributes and placements they carry,
 * the order of their virtual table, and body corners read back from the host. Most tests build an
 * entity from known numbers, call an operation and compare with values worked out by hand; where
 * the drawing matters, the entity is added to the host's core and looked up there. The
 * parameterised tests need the fixture's connected module, because an entity asks the host for its
 * default attributes while it is being constructed. Angles are in radians, and an arc is expected
 * to have its end angle above its start, which Update arranges.
 */
#include "HostCoreFixture.h"

#include "splinta/plugin/HostOps.h"
#include "splinta/plugin/RecordingGate.h"

#include "splinta/geometry/Box2D.h"
#include "splinta/plugin/EntityDataBuffer.h"
#include "splinta/plugin/entities/BodyCorners.h"
#include "splinta/plugin/entities/ZorvArc.h"
#include "splinta/plugin/entities/ZorvLine.h"
#include "splinta/settings/ReadIni.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <numbers>
#include <optional>
#include <vector>

namespace {

constexpr double kPi = std::numbers::pi;
// Multiplying by this turns degrees into radians, so the arc tables below can be read in degrees:
// 180 * kDeg is pi.
constexpr double kDeg = kPi / 180.0;

using EntityTest = HostCoreFixture;

// The record must be zero past its first two bytes, which hold the type, even though the colour is
// 7 and the pen 1. The defaults from the host therefore live beside the record and not in it.
TEST_P(EntityTest, NewLineHasItsTypeDefaultAttributesAndIdentityPlacement)
{
    const CZorvLine line;
    EXPECT_EQ(3, line.GetKind());
    EXPECT_EQ(3, line.GetType());
    EXPECT_FALSE(line.IsReversed());
    EXPECT_EQ(7, line.Attributes().m_colour); // the host's default for a line
    EXPECT_EQ(1, line.Attributes().m_pen);
    const auto* bytes = reinterpret_cast<const uint8_t*>(line.Record());
    for (size_t i = 2; i < sizeof(_entity); ++i) {
        ASSERT_EQ(0, bytes[i]) << "record byte " << i;
    }
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            EXPECT_EQ(r == c ? 1.0 : 0.0, line.Placement().Get(r, c));
        }
    }
    EXPECT_EQ(0u, line.Placement().m_reserved);
}

// The gate has to exist before the arc, since the constructor is what asks for the defaults. The
// request 0x24 carries the entity type, 5 for an arc, in its first 16 bits, and is made once per
// construction.
TEST_P(EntityTest, WithoutAHostTheAttributesStayZero)
{
    RecordingGate silent; // answers 0 and writes nothing
    const CZorvArc arc;
    ASSERT_EQ(1u, silent.Count(0x24));
    EXPECT_EQ(5, silent.Last(0x24)->U16(0));
    EXPECT_EQ(0, arc.Attributes().m_colour);
    EXPECT_EQ(0, arc.Attributes().m_layer);
}

TEST_P(EntityTest, LinePointAtAndRelativePosition)
{
    // The parameter is not clamped: t = 1.5 on the line to (0, 4) gives (0, 6), and t = -1 on the
    // line to (3, 4) gives (-3, -4), with the angle still that of the line's own direction.
    const struct {
        double x2, y2, t, x, y, angle;
    } cases[] = {
        {10, 0, 0.5, 5, 0, 0},
        {-10, 0, 0.5, -5, 0, kPi},
        {0, 4, 1.5, 0, 6, kPi / 2},
        {3, 4, -1, -3, -4, std::atan2(4, 3)},
    };
    for (const auto& c : cases) {
        const CZorvLine line(0, 0, c.x2, c.y2);
        double p[2], angle = 99;
        EXPECT_TRUE(line.PointAt(c.t, p, &angle));
        EXPECT_NEAR(c.x, p[0], 1e-12);
        EXPECT_NEAR(c.y, p[1], 1e-12);
        EXPECT_DOUBLE_EQ(c.angle, angle);
        // RelativePosition is checked as the inverse of PointAt for points between the ends; the
        // extrapolated cases are left out.
        if (c.t >= 0 && c.t <= 1) {
            EXPECT_NEAR(c.t, line.RelativePosition(p), 1e-12);
        }
    }
    // A line shorter than 1e-5 answers 0 instead of dividing by its tiny length: q lies at 5/9 of
    // it, yet the result is exactly 0.
    const CZorvLine tiny(1, 1, 1 + 0.9e-5, 1);
    const double q[2] = {1 + 0.5e-5, 1};
    EXPECT_EQ(0.0, tiny.RelativePosition(q));
}

// Reversing swaps the stored ends, so PointAt(0) moves to (3, 4) as well. A second call must
// restore both the points and the flag exactly. PointAt also accepts a null angle here.
TEST_P(EntityTest, LineReverseExchangesThePointsAndTogglesTheFlag)
{
    CZorvLine line(1, 2, 3, 4);
    line.Reverse();
    double s[2], e[2];
    line.GetPoints(s, e);
    EXPECT_TRUE(line.IsReversed());
    EXPECT_EQ(3, s[0]);
    EXPECT_EQ(4, s[1]);
    EXPECT_EQ(1, e[0]);
    double p[2];
    line.PointAt(0.0, p, nullptr);
    EXPECT_EQ(3, p[0]);
    line.Reverse();
    line.GetPoints(s, e);
    EXPECT_FALSE(line.IsReversed());
    EXPECT_EQ(1, s[0]);
    EXPECT_EQ(2, s[1]);
    EXPECT_EQ(3, e[0]);
    EXPECT_EQ(4, e[1]);
}

// The foot of the perpendicular is kept while it lies on the line or within 1e-5 past an end;
// beyond that the nearer end is taken. For (12, 3) the foot is 2 past the end, so the answer is
// (10, 0) with t = 1. In the last case it is 5e-6 past, so it stays and t slightly exceeds 1. The
// distance is the return value.
TEST_P(EntityTest, LineNearestPoint)
{
    const struct {
        double x1, y1, x2, y2, qx, qy, nx, ny, distance, t;
    } cases[] = {
        {0, 0, 10, 0, 5, 3, 5, 0, 3, 0.5},
        {0, 0, 10, 0, 12, 3, 10, 0, std::hypot(2, 3), 1},
        {0, 0, 10, 0, -2, -1, 0, 0, std::hypot(2, 1), 0},
        {0, 10, 0, 0, 1, 2.5, 0, 2.5, 1, 0.75},                  // ends in falling order
        {0, 0, 10, 0, 5, 0, 5, 0, 0, 0.5},                       // on the line
        {0, 0, 10, 0, 10.000005, 2, 10.000005, 0, 2, 1.0000005}, // just past the end, within 1e-5
    };
    for (const auto& c : cases) {
        const CZorvLine line(c.x1, c.y1, c.x2, c.y2);
        const double q[2] = {c.qx, c.qy};
        double n[2], t = -1;
        EXPECT_NEAR(c.distance, line.NearestPoint(q, n, &t), 1e-9);
        EXPECT_NEAR(c.nx, n[0], 1e-9);
        EXPECT_NEAR(c.ny, n[1], 1e-9);
        EXPECT_NEAR(c.t, t, 1e-9);
    }
}

// The ends run against each other, x falling from 4 to -2 while y rises from -1 to 3, so minimum
// and maximum must be sorted separately for x and y.
TEST_P(EntityTest, LineExtent)
{
    const CZorvLine line(4, -1, -2, 3);
    Box2D box;
    line.GetExtent(box);
    EXPECT_EQ(-2, box.m_minX);
    EXPECT_EQ(-1, box.m_minY);
    EXPECT_EQ(4, box.m_maxX);
    EXPECT_EQ(3, box.m_maxY);
}

// A plane point enters the placement with z = 0, so (2, 3) becomes (2 + 100, 3, 0 - 5).
TEST_P(EntityTest, ToWorldGoesThroughThePlacement)
{
    CZorvLine line(0, 0, 10, 0);
    Translate(line.Placement(), 0, 100.0);
    Translate(line.Placement(), 2, -5.0);
    const double p[2] = {2, 3};
    double w[3];
    line.ToWorld(p, w);
    EXPECT_EQ(102, w[0]);
    EXPECT_EQ(3, w[1]);
    EXPECT_EQ(-5, w[2]);
    const CMyEntity plain(3);
    // The base's own version copies x and y and writes z as 0. The array still holds -5 from the
    // call above, so a z left unwritten would show.
    plain.CMyEntity::ToWorld(p, w);
    EXPECT_EQ(2, w[0]);
    EXPECT_EQ(0, w[2]);
}

// Collects what a walk reports. stopAt counts visits from 1; its default of -1 matches no count,
// so the walk runs to its end.
struct WalkLog {
    std::vector<double> ts, xs;
    int stopAt = -1;
};

// A non-zero answer ends the walk and becomes the walk's own result, which is why an unusual 7 is
// returned and not 1.
int LogParameter(CMyEntity*, double t, double x, double, double, void* user)
{
    auto* log = static_cast<WalkLog*>(user);
    log->ts.push_back(t);
    log->xs.push_back(x);
    return static_cast<int>(log->ts.size()) == log->stopAt ? 7 : 0;
}

// Keeps the x extent of the chord rather than a position, so the test can compare it with the
// chord length it asked for.
int LogChord(CMyEntity*, double t, const double* a, const double* b, void* user)
{
    auto* log = static_cast<WalkLog*>(user);
    log->ts.push_back(t);
    log->xs.push_back(b[0] - a[0]);
    return 0;
}

// The callbacks get world coordinates: with the line moved by 1, its end at x = 10 is reported as
// 11. The end test needs a tolerance, because summed steps can overshoot 1 slightly and an exact
// comparison would drop the last point.
TEST_P(EntityTest, WalksVisitTheEndAndStopOnAnswer)
{
    CZorvLine line(0, 0, 10, 0);
    Translate(line.Placement(), 0, 1.0);
    WalkLog all;
    EXPECT_EQ(0, line.WalkByParameter(&line, 0.05, &LogParameter, &all));
    ASSERT_EQ(21u, all.ts.size()); // 0.05 twenty times sums to just above 1: the end is still visited
    EXPECT_LT(1.0, all.ts.back());
    EXPECT_NEAR(11.0, all.xs.back(), 1e-9);

    WalkLog stopped;
    stopped.stopAt = 3;
    // Visits at t = 0, 0.25 and 0.5; the third one answers 7, so 0.75 and 1 are not reached.
    EXPECT_EQ(7, line.WalkByParameter(&line, 0.25, &LogParameter, &stopped));
    EXPECT_EQ(3u, stopped.ts.size());

    WalkLog chords;
    // The chord is given as a length: 5 on a line of 10 covers 0.5 of t. The last chord starts at
    // 0.5 and ends exactly at the line's end.
    EXPECT_EQ(0, line.WalkByChord(&line, 0.25, 5.0, &LogChord, &chords));
    ASSERT_EQ(3u, chords.ts.size()); // t = 0, 0.25, 0.5 while t <= 1 - 0.5
    EXPECT_NEAR(5.0, chords.xs[2], 1e-9);
}

// A colour argument overrides the entity's own for one call, and -1 means use the entity's own.
// The second add gives 7, so the 4 did not stick. The host's matrix keeps the translation in its
// last column under both conventions, hence m[2][3] without a case distinction.
TEST_P(EntityTest, AddToDrawingUsesTheColourForThisCallOnly)
{
    CZorvLine line(0, 0, 1, 2);
    Translate(line.Placement(), 2, 4.0);
    const uint32_t handle = line.AddToDrawing(4);
    ASSERT_NE(0u, handle);
    EXPECT_EQ(handle, line.GetHandle());
    EXPECT_EQ(7, line.Attributes().m_colour);
    const ostrana::Entity* e = drawing.Find(handle);
    ASSERT_NE(nullptr, e);
    EXPECT_EQ(3, e->type);
    EXPECT_EQ(4, e->Colour());
    ASSERT_EQ(2u, e->points.size());
    EXPECT_EQ(2.0, e->points[1].y);
    EXPECT_EQ(4.0, e->placement.m[2][3]);
    EXPECT_EQ(7, drawing.Find(line.AddToDrawing(-1))->Colour());
}

TEST_P(EntityTest, ReadAttributesTakesEachKeyWithTheCurrentValueAsDefault)
{
    const std::string path = ::testing::TempDir() + "entity_attributes.ini";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the reader opens it.
    std::ofstream(path) << "[Other]\nColour=GREEN\n[Path]\nColour=red\nlayer=300\nGroup=12\nWidth=260\n";
    CZorvLine line;
    line.Attributes().m_pen = 5;
    CReadIni reader(path.c_str());
    // Values come from the named section, so GREEN under [Other] has no effect. The key "layer" is
    // found despite its lower case, and 300 shows that the layer is wider than a byte.
    line.ReadAttributes(reader, "Path");
    EXPECT_EQ(4, line.Attributes().m_colour);
    EXPECT_EQ(300, line.Attributes().m_layer);
    EXPECT_EQ(12, line.Attributes().m_group);
    EXPECT_EQ(4, line.Attributes().m_width); // 260 narrowed to a byte
    EXPECT_EQ(5, line.Attributes().m_pen);   // no key: kept
    EXPECT_EQ(0, line.Attributes().m_style);
}

// The virtual operations keep their slot order: a virtual member pointer holds 1 + its byte offset in
// the table, and the destructor's two entries come first.
template <class M> size_t Slot(M member)
{
    // Matches the two words of a member function pointer: the function or table offset, then the
    // adjustment of this.
    struct {
        uintptr_t ptr;
        ptrdiff_t adjust;
    } raw;
    // The memcpy below is meaningful just when the member pointer has exactly this size.
    static_assert(sizeof(member) == sizeof(raw));
    std::memcpy(&raw, &member, sizeof(raw));
    // Slots count from 1 after the destructor. With 4-byte pointers the table's third entry has
    // offset 8 and is held as 9, so (9 - 1) / 4 - 1 gives slot 1.
    return (raw.ptr - 1) / sizeof(void*) - 1;
}

// Callers reach these operations by position, so a virtual function inserted or moved anywhere in
// the list shifts the ones after it and fails here. The first twelve belong to CMyEntity, the last
// five to CZorvEntity.
TEST(EntityInterface, VirtualOperationsInSlotOrder)
{
    const size_t slots[] = {
        Slot(&CMyEntity::GetKind),          Slot(&CMyEntity::Update),
        Slot(&CMyEntity::GetLength),        Slot(&CMyEntity::PointAt),
        Slot(&CMyEntity::ToWorld),          Slot(&CMyEntity::WalkByParameter),
        Slot(&CMyEntity::WalkByChord),      Slot(&CMyEntity::NearestPoint),
        Slot(&CMyEntity::RelativePosition), Slot(&CMyEntity::Reverse),
        Slot(&CMyEntity::IsReversed),       Slot(&CMyEntity::GetExtent),
        Slot(&CZorvEntity::ReadAttributes), Slot(&CZorvEntity::AddToDrawing),
        Slot(&CZorvEntity::GetData),        Slot(&CZorvEntity::GetType),
        Slot(&CZorvEntity::Reload),
    };
    for (size_t i = 0; i < std::size(slots); ++i) {
        EXPECT_EQ(i + 1, slots[i]) << "operation " << i + 1;
    }
    // The derived class must override in place and not open new slots.
    EXPECT_EQ(Slot(&CMyEntity::PointAt), Slot(&CZorvLine::PointAt));
    EXPECT_EQ(Slot(&CZorvEntity::Reload), Slot(&CZorvLine::Reload));
}

// Both ends of the range are kept: pi stays pi and -pi stays -pi, and 3 pi and -3 pi keep their
// sign. 3.5 pi loses two full turns and becomes -0.5 pi.
TEST(NormalizeAngle, IntoMinusPiToPi)
{
    const struct {
        double in, out;
    } cases[] = {
        {3 * kPi, kPi}, {-3 * kPi, -kPi}, {kPi, kPi}, {-kPi, -kPi}, {3.5 * kPi, -0.5 * kPi}, {0.25, 0.25},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(c.out, NormalizeAngle(c.in), 1e-12) << c.in;
    }
}

// Update brings the start into -pi to pi and then the end into the one turn above it. For 400 and
// 10 degrees the start becomes 40, and since 10 is below it the end becomes 370.
TEST_P(EntityTest, ArcUpdateMakesEndFollowStart)
{
    const struct {
        double start, end, wantStart, wantEnd;
    } cases[] = {
        {170 * kDeg, -170 * kDeg, 170 * kDeg, 190 * kDeg},
        {-90 * kDeg, 450 * kDeg, -90 * kDeg, 90 * kDeg},
        {30 * kDeg, 30 * kDeg, 30 * kDeg, 390 * kDeg}, // a full circle, never an empty arc
        {400 * kDeg, 10 * kDeg, 40 * kDeg, 370 * kDeg},
    };
    for (const auto& c : cases) {
        CZorvArc arc;
        arc.SetArc(0, 0, 1, c.start, c.end);
        arc.Update();
        EXPECT_NEAR(c.wantStart, arc.Record()->m_arc.m_startAngle, 1e-12);
        EXPECT_NEAR(c.wantEnd, arc.Record()->m_arc.m_endAngle, 1e-12);
    }
}

// The arc runs from 170 to 190 degrees around (1, 2) with radius 2, so its middle is (-1, 2).
// Angles one turn away count as on it: -175 is the same direction as 185. The tangent is the
// radius angle plus pi / 2 and is not brought back into -pi to pi.
TEST_P(EntityTest, ArcAcrossPiPointsExtentAndAngles)
{
    CZorvArc arc;
    arc.SetArc(1, 2, 2, 170 * kDeg, -170 * kDeg);
    arc.Update();
    EXPECT_NEAR(2 * 20 * kDeg, arc.GetLength(), 1e-12);
    EXPECT_TRUE(arc.AngleOnArc(kPi));
    EXPECT_TRUE(arc.AngleOnArc(-175 * kDeg));
    EXPECT_FALSE(arc.AngleOnArc(0));
    double p[2], angle;
    arc.PointAt(0.5, p, &angle);
    EXPECT_NEAR(-1, p[0], 1e-12);
    EXPECT_NEAR(2, p[1], 1e-12);
    EXPECT_NEAR(kPi + kPi / 2, angle, 1e-12);
    Box2D box;
    arc.GetExtent(box);
    EXPECT_NEAR(-1, box.m_minX, 1e-12); // the leftmost point at pi lies inside the arc
    EXPECT_NEAR(1 + 2 * std::cos(170 * kDeg), box.m_maxX, 1e-12);
    EXPECT_NEAR(2 - 2 * std::sin(10 * kDeg), box.m_minY, 1e-12);
    EXPECT_NEAR(2 + 2 * std::sin(10 * kDeg), box.m_maxY, 1e-12);

    // Reversed, the arc starts at 190 degrees and the tangent turns by pi. The sine is compared so
    // that whole turns do not matter. The point at 175 degrees is then 15 of 20 degrees along,
    // hence 0.75.
    arc.Reverse();
    arc.PointAt(0.0, p, &angle);
    EXPECT_NEAR(1 + 2 * std::cos(190 * kDeg), p[0], 1e-12);
    EXPECT_NEAR(std::sin(190 * kDeg + kPi / 2 + kPi), std::sin(angle), 1e-12);
    const double q[2] = {1 + 2 * std::cos(175 * kDeg), 2 + 2 * std::sin(175 * kDeg)};
    EXPECT_NEAR(0.75, arc.RelativePosition(q), 1e-12);
}

// A point whose direction from the centre hits the arc projects onto the circle; otherwise the
// nearer end is taken. From (5, -20) both ends are hypot(5, 20) away, and the centre itself has no
// direction at all, so these two cases need fixed answers.
TEST_P(EntityTest, ArcNearestPoint)
{
    CZorvArc arc; // upper half of the circle around (5, 0) with radius 5
    arc.SetArc(5, 0, 5, 0, kPi);
    const struct {
        double qx, qy, nx, ny, distance, t;
    } cases[] = {
        {5, 20, 5, 5, 15, 0.5},
        {5, 0, 5, 5, 5, 0.5},                  // the centre: the middle at the radius
        {5, -20, 10, 0, std::hypot(5, 20), 0}, // below: the start wins the tie
        {11, -1, 10, 0, std::hypot(1, 1), 0},
        {-1, -1, 0, 0, std::hypot(1, 1), 1},
    };
    for (const auto& c : cases) {
        const double q[2] = {c.qx, c.qy};
        double n[2], t = -1;
        EXPECT_NEAR(c.distance, arc.NearestPoint(q, n, &t), 1e-9) << c.qx << " " << c.qy;
        EXPECT_NEAR(c.nx, n[0], 1e-9);
        EXPECT_NEAR(c.ny, n[1], 1e-9);
        EXPECT_NEAR(c.t, t, 1e-9);
    }
}

// The corners are where the host places the extent's corners, without a proof and inside one,
// whatever the first bodies are: one at the origin reads the same in either convention and proves
// nothing about the bodies after it.
TEST_P(EntityTest, BodyCornersInWorldCoordinates)
{
    // A rotation differs from its transpose, so reading the matrix in the wrong convention moves
    // the corners. The z scale of 1.5 also rules out treating the axes as unit vectors.
    ostrana::Mat4 turned = ostrana::Mat4::RotationZ(0.7, {-7.25, 3.5, 11});
    turned.m[2][2] = 1.5;
    const ostrana::Mat4 placements[] = {
        {}, ostrana::Mat4::Translation({13, 4, 0}), turned, ostrana::Mat4::Translation({5, -1, 2})};
    const ostrana::MeshPtr box = ostrana::MakeBox(10, 20, 30);
    ostrana::Vec3 lo, hi;
    box->Extent(lo, hi);
    _entity record{};
    for (const bool proving : {false, true}) {
        SCOPED_TRACE(proving ? "inside a proof" : "no proof");
        // Held for the whole pass, so the proof spans all four bodies and not just one.
        std::optional<CBodyCornerProof> proof;
        if (proving)
            proof.emplace();
        for (const ostrana::Mat4& placement : placements) {
            ASSERT_NE(0, ReadEntity(drawing.AddBody(box, placement), &record, nullptr, 0, nullptr));
            CVector3D corners[2];
            ASSERT_TRUE(GetBodyCorners(record.m_data, corners));
            // The local extent's two corners are carried through the placement. After a rotation
            // they need not be the smallest and largest corner of the body in world coordinates.
            const ostrana::Vec3 expected[2] = {placement.Apply(lo), placement.Apply(hi)};
            for (int k = 0; k < 2; ++k) {
                EXPECT_NEAR(corners[k].m_x, expected[k].x, 1e-12) << k;
                EXPECT_NEAR(corners[k].m_y, expected[k].y, 1e-12) << k;
                EXPECT_NEAR(corners[k].m_z, expected[k].z, 1e-12) << k;
            }
        }
    }

    // A line is no body: the call must refuse and leave the caller's corners as they were.
    const uint32_t line = drawing.AddLine({0, 0}, {1, 1});
    ASSERT_NE(0, ReadEntity(line, &record, nullptr, 0, nullptr));
    CVector3D kept[2] = {{1, 2, 3}, {4, 5, 6}};
    EXPECT_FALSE(GetBodyCorners(record.m_data, kept));
    EXPECT_EQ(1, kept[0].m_x);
    EXPECT_EQ(6, kept[1].m_z);
}

} // namespace

// The TEST_P cases need this to get their parameter; the plain TEST cases run once without it.
SPLINTA_ON_BOTH_PLACEMENT_CONVENTIONS(EntityTest);
