// Replacement, body geometry and undo, driven through the gate.
#include "HostTestSupport.h"

#include "host/core/Host.h"
#include "host/core/gate/Gate.h"

#include <cmath>
#include <cstdio>
#include <cstring>

using namespace ostrana;
using namespace hosttest;

namespace {

class EntityOperations : public InScratchFolder {};

void ExpectNear(const Vec3& a, const Vec3& b, double tol = 1e-9)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// Registers the application name through the gate and returns its number, narrowed to 16 bits
// because AttachId stores it in a 16-bit field.
uint16_t RegisterSplinta(Host& host)
{
    const char name[] = "Splinta";
    Block b(4);
    b.Ptr(0, name);
    return static_cast<uint16_t>(host.GetGate().Call(0xA2, b.Data()));
}

// Attaches an id to an entity as application data. The record is an 8-byte head followed by the
// tag and the id; the 8 stored at offset 4 equals the size of those two values.
void AttachId(Host& host, uint16_t app, uint32_t handle, uint32_t id)
{
    Block record(16);
    record.U16(0, app).U16(2, 0).U32(4, 8).U32(8, 0x006144EC).U32(12, id);
    Block b(8);
    b.U32(0, handle).Ptr(4, record.Data());
    host.GetGate().Call(0xA3, b.Data());
}

// Builds the same eight bytes that AttachId places after its head, for searching by content. The
// two must change together, or the search finds nothing.
std::vector<uint8_t> IdBytes(uint32_t id)
{
    std::vector<uint8_t> v(8);
    uint32_t tag = 0x006144EC;
    std::memcpy(v.data(), &tag, 4);
    std::memcpy(v.data() + 4, &id, 4);
    return v;
}

} // namespace

TEST_F(EntityOperations, ReplaceTakesOnlyTheColumnTranslationFromWhereTheTypeKeepsIt)
{
    struct Case {
        const char* what;
        bool body;
        bool matrixInBlock; // else at record offset 28
        // True only where the matrix lies in the place that is read for that type: the block for a
        // body, the record for a line.
        bool moves;
    } cases[] = {{"body, block", true, true, true},
                 {"body, record", true, false, false},
                 {"line, record", false, false, true},
                 {"line, block", false, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Host host;
        uint16_t app = RegisterSplinta(host);
        Drawing& d = host.GetDrawing();
        Mat4 start = Mat4::RotationZ(0.5, {1, 2, 3});
        uint32_t h = c.body ? d.AddBody(MakeBox(2, 2, 2), start) : d.AddLine({0, 0}, {4, 0}, start);
        AttachId(host, app, h, 777);

        MatrixBytes m;
        m.At(0, 3) = 10, m.At(1, 3) = 20, m.At(2, 3) = 30;
        m.At(3, 0) = 7, m.At(3, 1) = 7, m.At(3, 2) = 7; // the dynamic drawing's row convention: ignored
        m.At(0, 1) = 0.25;                              // not a translation: ignored
        std::vector<uint8_t> record = ReadRecord(host, h);
        // The record holds addresses as 32-bit numbers, so the matrix must stay alive until the
        // replace call is done.
        uint32_t address = Addr(&m);
        if (!c.matrixInBlock)
            std::memcpy(record.data() + 28, &address, 4);
        Block b(8);
        // When the matrix is in the record, the block's pointer is null, so each case offers this
        // matrix in one place only.
        b.Ptr(0, record.data()).Ptr(4, c.matrixInBlock ? &m : nullptr);
        uint32_t fresh = host.GetGate().Call(0x14, b.Data());

        // A new handle is expected in all four cases, also in the two where the entity does not
        // move.
        ASSERT_NE(fresh, 0u);
        EXPECT_NE(fresh, h) << "a replaced entity gets a new handle";
        EXPECT_TRUE(ReadRecord(host, h).empty()) << "the old handle names nothing";
        const Entity* e = d.Find(fresh);
        ASSERT_NE(e, nullptr);
        // The shift is multiplied from the left, so it acts in world axes: it adds 10, 20 and 30
        // to the starting translation and leaves the rotation as it was.
        Mat4 expected = c.moves ? Mat4::Translation({10, 20, 30}) * start : start;
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                EXPECT_NEAR(e->placement.m[i][j], expected.m[i][j], 1e-12) << i << "," << j;
        // The id was attached under the old handle and is now found under the new one alone, so
        // application data follows a replacement.
        EXPECT_EQ(d.FindByAppData("Splinta", 0x006144EC, IdBytes(777)), std::vector<uint32_t>{fresh});
        EXPECT_EQ(ReplaceRaw(host, h, m), 0u) << "replacing through a stale handle fails";
    }
}

namespace {

// Runs the whole round trip under one convention: read a record, get the extent, map points, add
// an entity, then move and delete the body. Matrices returned by the gate are passed back as they
// came, which is why the steps agree in either convention.
void BodyExtentAndPointMappingIn(PlacementConvention convention)
{
    Host host;
    host.SetPlacementConvention(convention);
    Drawing& d = host.GetDrawing();
    MeshPtr mesh = MakeCylinder(5, 12, 10);
    // Turned and shifted, so that a swapped axis or a transposed matrix changes the mapped points.
    Mat4 placement = Mat4::Frame({100, -20, 7}, {0, 1, 0}, {0, 0, 1}) * Mat4::RotationZ(0.2);
    uint32_t h = d.AddBody(mesh, placement);
    std::vector<uint8_t> record = ReadRecord(host, h);
    ASSERT_FALSE(record.empty());

    // Fills the matrix and six doubles, the low corner first and then the high one, and returns 0
    // if the record names no body. The record's data is passed from offset 32.
    auto extent = [&](const std::vector<uint8_t>& rec, MatrixBytes& m, double corners[6]) {
        Block b(12);
        b.Ptr(0, rec.data() + 32).Ptr(4, &m).Ptr(8, corners);
        return host.GetGate().Call(0x1A7, b.Data());
    };
    // Maps a point from the given matrix's system to that of a second matrix. With the identity as
    // the second, the result is in world coordinates.
    auto toWorld = [&](const double local[3], MatrixBytes& m) {
        MatrixBytes identity;
        double out[3];
        Block b(16);
        b.Ptr(0, local).Ptr(4, &m).Ptr(8, &identity).Ptr(12, out);
        host.GetGate().Call(0x15A, b.Data());
        return Vec3{out[0], out[1], out[2]};
    };
    MatrixBytes m;
    double corners[6];
    ASSERT_NE(extent(record, m, corners), 0u);
    Vec3 lo, hi;
    mesh->Extent(lo, hi);
    // The corners are in the body's own coordinates, so they equal the mesh extent although the
    // body is turned.
    ExpectNear({corners[0], corners[1], corners[2]}, lo);
    ExpectNear({corners[3], corners[4], corners[5]}, hi);
    const bool row = convention == PlacementConvention::Row;
    const Vec3 t = placement.GetTranslation();
    const double translation[3] = {t.x, t.y, t.z};
    for (int i = 0; i < 3; ++i) {
        // The translation lies in row 3 under the row convention and in column 3 otherwise; the
        // opposite three elements must be zero.
        EXPECT_EQ(row ? m.At(3, i) : m.At(i, 3), translation[i]);
        EXPECT_EQ(row ? m.At(i, 3) : m.At(3, i), 0.0);
    }
    for (const Vec3& v : mesh->vertices) {
        const double local[3] = {v.x, v.y, v.z};
        ExpectNear(toWorld(local, m), placement.Apply(v));
    }
    // The mapping keeps midpoints, so averaging the two mapped corners gives the centre of the box
    // even under rotation.
    Vec3 mid = (toWorld(corners, m) + toWorld(corners + 3, m)) * 0.5;
    ExpectNear(mid, d.Find(h)->WorldReference());

    // A flat entity's point maps with the placement ReadEntity gave.
    uint32_t line = d.AddLine({3, 4}, {5, 6}, placement);
    MatrixBytes lineMatrix;
    ReadRecord(host, line, &lineMatrix);
    const double p2[2] = {3, 4};
    double out[3];
    Block e(12);
    e.Ptr(0, p2).Ptr(4, &lineMatrix).Ptr(8, out);
    host.GetGate().Call(0x63, e.Data());
    ExpectNear({out[0], out[1], out[2]}, placement.Apply(Vec2{3, 4}));
    // AddEntity takes a placement in the same convention.
    std::vector<uint8_t> lineRecord0 = ReadRecord(host, line);
    Block add(22);
    // The fields are packed: a 16-bit value comes first, so the 32-bit ones start at offset 2 and
    // the block is 22 bytes long.
    add.U16(0, 3).U32(2, 0).Ptr(6, lineRecord0.data() + 32).U32(10, 0).Ptr(14, &lineMatrix).U32(18, 0);
    const Entity* added = d.Find(host.GetGate().Call(0x0C, add.Data()));
    ASSERT_NE(added, nullptr);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_NEAR(added->placement.m[i][j], placement.m[i][j], 1e-12) << i << "," << j;

    // The record copy read before a move still names the body, which is now elsewhere.
    MatrixBytes move;
    // The shift goes in column 3 under both conventions, because replacing reads it there, unlike
    // the add call above.
    move.At(0, 3) = 50;
    uint32_t moved = ReplaceRaw(host, h, move);
    ASSERT_NE(moved, 0u);
    ASSERT_NE(extent(record, m, corners), 0u);
    // The old record with a freshly returned matrix gives the new position, 50 further along world
    // x.
    ExpectNear(toWorld(corners, m), placement.Apply(lo) + Vec3{50, 0, 0});
    Block del(4);
    del.U32(0, moved);
    host.GetGate().Call(0x1D, del.Data());
    EXPECT_EQ(extent(record, m, corners), 0u) << "a deleted body has no extent";
    std::vector<uint8_t> lineRecord = ReadRecord(host, line);
    EXPECT_EQ(extent(lineRecord, m, corners), 0u) << "a line has no body extent";
}

} // namespace

// Either convention of placement records: what ReadEntity and GetBodyExtent give, the point mappings
// and AddEntity agree with each other and with where the host keeps the entity.
TEST_F(EntityOperations, BodyExtentAndPointMappingAgreeWithTheMesh)
{
    for (const PlacementConvention convention : {PlacementConvention::Column, PlacementConvention::Row}) {
        SCOPED_TRACE(convention == PlacementConvention::Row ? "row convention" : "column convention");
        BodyExtentAndPointMappingIn(convention);
    }
}

TEST_F(EntityOperations, UndoTakesBackOneInteractionAsAWhole)
{
    Host host;
    uint16_t app = RegisterSplinta(host);
    Drawing& d = host.GetDrawing();
    uint32_t a = d.AddLine({0, 0}, {1, 0}, Mat4::Translation({1, 0, 0}));
    uint32_t b = d.AddBody(MakeBox(1, 1, 1), Mat4::Translation({0, 5, 0}));
    uint32_t c = d.AddLine({0, 0}, {2, 0});
    // Serials are kept because handles change with each replacement and can change on undo.
    const uint64_t serialA = d.Find(a)->serial, serialB = d.Find(b)->serial, serialC = d.Find(c)->serial;
    MatrixBytes shift;
    shift.At(0, 3) = 100;

    a = ReplaceRaw(host, a, shift); // a step of its own, outside any interaction
    // Three entities at this point. The job deletes one and adds one, so the count says little by
    // itself; with the deleted line back, a count of three means the added entity is gone.
    size_t countBefore = d.Count();
    Job job{[&] {
        b = ReplaceRaw(host, b, shift);
        // Each call needs the handle returned by the one before. Two shifts of 100 take the body
        // from x = 0 to 200.
        b = ReplaceRaw(host, b, shift);
        AttachId(host, app, b, 42);
        Block del(4);
        del.U32(0, c);
        host.GetGate().Call(0x1D, del.Data());
        std::vector<uint8_t> data(300, 0);
        Block add(22);
        add.U16(0, 3).U32(2, 0).Ptr(6, data.data()).U32(10, 0).U32(14, 0).U32(18, 0);
        host.GetGate().Call(0x0C, add.Data());
        return 0u;
    }};
    RunInteractiveRaw(host, job);
    ASSERT_EQ(d.FindSerial(serialB)->placement.GetTranslation().x, 200);
    ASSERT_EQ(d.FindSerial(serialC), nullptr);

    // A single undo reverts both moves, the attached id, the deletion and the addition.
    HostCommandRaw(host, "Undo");
    EXPECT_EQ(d.Count(), countBefore);
    EXPECT_EQ(d.FindSerial(serialB)->placement.GetTranslation().x, 0) << "both moves taken back";
    EXPECT_TRUE(d.FindSerial(serialB)->appData.empty());
    ASSERT_NE(d.FindSerial(serialC), nullptr) << "the deleted line is back";
    EXPECT_EQ(d.Find(c), nullptr) << "under a new handle";
    EXPECT_EQ(d.FindSerial(serialA)->placement.GetTranslation().x, 101) << "the earlier step stays";

    // The second undo reaches the replacement made outside the interaction: 1 + 100 = 101 goes
    // back to 1.
    HostCommandRaw(host, "Undo");
    EXPECT_EQ(d.FindSerial(serialA)->placement.GetTranslation().x, 1);
}

TEST_F(EntityOperations, UndoInsideAnInteractionRevertsOnlyWhatItChanged)
{
    Host host;
    Drawing& d = host.GetDrawing();
    uint32_t a = d.AddLine({0, 0}, {1, 0});
    uint32_t b = d.AddLine({0, 0}, {1, 0});
    const uint64_t serialA = d.Find(a)->serial, serialB = d.Find(b)->serial;
    MatrixBytes shift;
    shift.At(1, 3) = 10;
    ReplaceRaw(host, a, shift); // finished step

    Job nothing{[&] {
        // With no changes of its own to revert, the interaction's undo must not reach back to the
        // finished step, so the first line stays at y = 10.
        HostCommandRaw(host, "Undo"); // nothing changed yet in this interaction
        return 0u;
    }};
    RunInteractiveRaw(host, nothing);
    EXPECT_EQ(d.FindSerial(serialA)->placement.GetTranslation().y, 10);

    Job job{[&] {
        b = ReplaceRaw(host, d.FindSerial(serialB)->handle, shift);
        HostCommandRaw(host, "Undo"); // as after exporting a state: the moves go back at once
        EXPECT_EQ(d.FindSerial(serialB)->placement.GetTranslation().y, 0);
        // The handle is looked up again by serial, since the one stored before the undo may no
        // longer name the line. Only this second shift remains, which gives y = 10 and not 20.
        ReplaceRaw(host, d.FindSerial(serialB)->handle, shift);
        return 0u;
    }};
    RunInteractiveRaw(host, job);
    EXPECT_EQ(d.FindSerial(serialB)->placement.GetTranslation().y, 10);
    EXPECT_EQ(d.FindSerial(serialA)->placement.GetTranslation().y, 10);
    // One step for the first replacement and one for the second interaction. The interaction that
    // changed nothing adds none.
    EXPECT_EQ(host.Journal().FinishedSteps(), 2u);
}

// The name query beyond the catalogue: offered, the shown name cut to the buffer, 0 for what is not there.
TEST_F(EntityOperations, EntityNamesAreGivenAsShownAndCutToTheBuffer)
{
    Host host;
    Drawing& d = host.GetDrawing();
    const uint32_t plate = d.AddBody(MakeBox(1, 1, 1), Mat4::Identity());
    d.Find(plate)->name = "PLATE";
    const uint32_t line = d.AddLine({0, 0}, {4, 0}, Mat4::Identity());
    char hex[16];
    std::snprintf(hex, sizeof hex, "line 0x%x", line);
    char buffer[32];
    Block probe(12);
    // A block of zeros asks only whether the query exists, and the answer 1 means that it does.
    probe.U32(0, 0).U32(4, 0).U32(8, 0);
    EXPECT_EQ(host.GetGate().Call(0x201, probe.Data()), 1u) << "offered";
    const struct Case {
        uint32_t handle;
        uint32_t size;
        // Characters written, counting the terminator: "PLATE" needs 6, a buffer of 4 takes "PLA"
        // and the terminator, and a buffer of 1 takes the terminator alone.
        uint32_t answer;
        std::string text;
    } cases[] = {
        {plate, sizeof buffer, 6, "PLATE"},
        {plate, 4, 4, "PLA"},
        {plate, 1, 1, ""},
        {line, sizeof buffer, uint32_t(std::strlen(hex) + 1), hex},
        {0xDEAD, sizeof buffer, 0, "untouched"},
        {plate, 0, 0, "untouched"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Refilled for every case, so that an answer of 0 can be seen to leave the buffer alone
        // and no text carries over from the case before.
        std::strcpy(buffer, "untouched");
        Block b(12);
        b.U32(0, c.handle).Ptr(4, buffer).U32(8, c.size);
        EXPECT_EQ(host.GetGate().Call(0x201, b.Data()), c.answer);
        EXPECT_EQ(std::string(buffer), c.text);
    }
}
