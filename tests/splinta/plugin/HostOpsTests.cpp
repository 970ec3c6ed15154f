// The bytes the host receives for representative operations, read at the host's own offsets, and the
// answers of the stub before the host connects.
#include "RecordingGate.h"

#include "splinta/plugin/ElementId.h"
#include "splinta/plugin/EntityDataBuffer.h"
#include "splinta/plugin/HostOps.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

struct _entity* const Record = reinterpret_cast<_entity*>(uintptr_t{0x11223344});
struct MatrixRecord_t* const Matrix = reinterpret_cast<MatrixRecord_t*>(uintptr_t{0x55667788});
void* const Buffer = reinterpret_cast<void*>(uintptr_t{0x99AABBCC});

uint32_t Addr(const void* p)
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
}

extern "C" uint32_t SomeCallback(uint32_t)
{
    return 0;
}

struct Field {
    size_t offset;
    int width; // 1, 2 or 4 bytes
    uint32_t value;
};

struct BlockCase {
    std::string name;
    uint32_t code;
    std::function<void()> call;
    std::vector<Field> fields;
};

uint32_t FieldAt(const GateCall& call, const Field& f)
{
    switch (f.width) {
    case 1:
        return call.U8(f.offset);
    case 2:
        return call.U16(f.offset);
    default:
        return call.U32(f.offset);
    }
}

TEST(HostOps, BlocksCarryEveryFieldAtTheHostsOffsets)
{
    static char viewName[] = "Explosion-View-1";
    static double rect[4] = {0, 0, 1, 1};
    static uint32_t set = 0;
    static double point[3] = {};
    const uint32_t cb = Addr(reinterpret_cast<const void*>(&SomeCallback));
    const std::vector<BlockCase> cases = {
        {"ReadEntity: u16 size at 12, the matrix right behind it at 14",
         OP_ReadEntity,
         [] { ReadEntity(0xDEADBEEF, Record, Buffer, 0x7FFF, Matrix); },
         {{0, 4, 0xDEADBEEF},
          {4, 4, Addr(Record)},
          {8, 4, Addr(Buffer)},
          {12, 2, 0x7FFF},
          {14, 4, Addr(Matrix)}}},
        {"AddEntity: u16 type, then addresses from offset 2",
         OP_AddEntity,
         [] { AddEntity(32, nullptr, Buffer, 0, Matrix, 0); },
         {{0, 2, 32}, {2, 4, 0}, {6, 4, Addr(Buffer)}, {10, 4, 0}, {14, 4, Addr(Matrix)}, {18, 4, 0}}},
        {"EnumerateEntities: trailing u16",
         OP_EnumerateEntities,
         [] { EnumerateEntities(0x0800'0001, 0x1, &SomeCallback, Buffer, 0, 0, 0); },
         {{0, 4, 0x0800'0001},
          {4, 4, 1},
          {8, 4, cb},
          {12, 4, Addr(Buffer)},
          {16, 4, 0},
          {20, 4, 0},
          {24, 2, 0}}},
        {"PickEntity: record at 20, u16 at 28, u32 at 30, u8 at 34",
         OP_PickEntity,
         [] { PickEntity(0xFFFFFFFF, 0x2, Buffer, Record); },
         {{0, 4, 0xFFFFFFFF},
          {4, 4, 2},
          {8, 4, Addr(Buffer)},
          {12, 4, 0},
          {16, 4, 0},
          {20, 4, Addr(Record)},
          {24, 4, 0},
          {28, 2, 0},
          {30, 4, 0},
          {34, 1, 0}}},
        {"GetEntityAppData: u16 id at 4, record at 6, length at 10",
         OP_GetEntityAppData,
         [] { GetEntityAppData(77, 0x4321, reinterpret_cast<MyAppData_t*>(Buffer), 8); },
         {{0, 4, 77}, {4, 2, 0x4321}, {6, 4, Addr(Buffer)}, {10, 4, 8}}},
        {"ShowHighlightSet: colour index 5 in the high byte",
         OP_ShowHighlightSet,
         [] { ShowHighlightSet(&set, 5 << 8, 1); },
         {{0, 4, Addr(&set)}, {4, 2, 0x0500}, {6, 2, 1}}},
        {"SelectEntities: output area at 12, u16 and u8 behind",
         OP_SelectEntities,
         [] { SelectEntities(&SomeCallback, Buffer, Record); },
         {{0, 4, cb}, {4, 4, Addr(Buffer)}, {8, 4, 0}, {12, 4, Addr(Record)}, {16, 2, 0}, {18, 1, 0}}},
        {"RunInteractive: u16 1 at 8",
         OP_RunInteractive,
         [] { RunInteractive(&SomeCallback, 0xCAFE); },
         {{0, 4, cb}, {4, 4, 0xCAFE}, {8, 2, 1}}},
        {"PickPoint: u16 mode at 4",
         OP_PickPoint,
         [] { PickPoint(point, 1); },
         {{0, 4, Addr(point)}, {4, 2, 1}}},
        {"GetColourRgb: u16 index, address at 2",
         OP_GetColourRgb,
         [] { GetColourRgb(9, &set); },
         {{0, 2, 9}, {2, 4, Addr(&set)}}},
        {"DrawEntityTransformed: fixed 3 at 8",
         OP_DrawEntityTransformed,
         [] { DrawEntityTransformed(0x42, Matrix); },
         {{0, 4, 0x42}, {4, 4, Addr(Matrix)}, {8, 4, 3}}},
        {"CreateViewLayout: u8 1 at 12",
         OP_CreateViewLayout,
         [] { CreateViewLayout(viewName); },
         {{0, 4, Addr(viewName)}, {4, 4, 0}, {8, 4, 0}, {12, 1, 1}}},
        {"CreateWorkView: six u32",
         OP_CreateWorkView,
         [] { CreateWorkView(viewName, Buffer, rect); },
         {{0, 4, Addr(viewName)},
          {4, 4, Addr(Buffer)},
          {8, 4, 1},
          {12, 4, Addr(rect)},
          {16, 4, 0},
          {20, 4, 0}}},
        {"SaveDrawingAs: u32 1 at 4",
         OP_SaveDrawingAs,
         [] { SaveDrawingAs(viewName); },
         {{0, 4, Addr(viewName)}, {4, 4, 1}}},
    };
    for (const BlockCase& c : cases) {
        RecordingGate gate;
        // Bytes behind the block must not matter; the host reads exactly the listed fields.
        c.call();
        ASSERT_EQ(gate.calls.size(), 1u) << c.name;
        const GateCall& call = gate.calls[0];
        EXPECT_EQ(call.code, c.code) << c.name;
        for (const Field& f : c.fields)
            EXPECT_EQ(FieldAt(call, f), f.value) << c.name << ", offset " << f.offset;
    }
}

TEST(HostOps, ResultsGiveTheBitsCallersTest)
{
    RecordingGate gate;
    gate.answer = [](uint32_t code, void*) -> uint32_t {
        switch (code) {
        case OP_ReadEntity:
            return 0x00010000; // low 16 bits zero: not found
        case OP_PickPoint:
            return 0xFFFF0001;
        case OP_SaveDrawingAs:
            return static_cast<uint32_t>(-2);
        case OP_ReplaceEntity:
            return 0x12345678;
        default:
            return 0;
        }
    };
    double p[3];
    EXPECT_EQ(ReadEntity(1, Record, nullptr, 0, nullptr), 0);
    EXPECT_EQ(PickPoint(p, 0), 1);
    EXPECT_EQ(SaveDrawingAs("x.prt"), -2);
    EXPECT_EQ(ReplaceEntity(Record, nullptr), 0x12345678u);
}

TEST(HostOps, BeforeTheHostConnectsEveryCallAnswersZero)
{
    // No gate connected: the stub answers.
    char name[640] = "";
    double p[3] = {};
    uint32_t set = 0;
    MyAppData_t rec = MakeElementIdRecord();
    EXPECT_EQ(AddEntity(32, nullptr, name, 0, nullptr, 0), 0u);
    EXPECT_EQ(PickEntity(~0u, ~0u, name, Record), 0);
    EXPECT_EQ(ReplaceEntity(Record, nullptr), 0u);
    EXPECT_EQ(ReadEntity(5, Record, nullptr, 0, nullptr), 0);
    EXPECT_EQ(GetDrawingFileName(name), 0);
    EXPECT_EQ(SaveDrawingAs(name), 0);
    EXPECT_EQ(GetMaxEntityDataSize(), 0u);
    EXPECT_EQ(RegisterAppId("Splinta"), 0u);
    EXPECT_EQ(GetEntityAppData(5, 0, &rec, 8), 0u);
    EXPECT_EQ(PickPoint(p, 0), 0);
    EXPECT_EQ(GetBodyExtent(name, Matrix, p), 0u);
    EXPECT_EQ(FindWorkView(name), 0u);
    CreateHighlightSet(&set);
    EXPECT_EQ(set, 0u);
    // The shared buffer still comes with the default size.
    ASSERT_NE(GetEntityDataBuffer(), nullptr);
    EXPECT_EQ(GetEntityDataBufferSize(), 32767u);
    FreeEntityDataBuffer();
}

} // namespace
