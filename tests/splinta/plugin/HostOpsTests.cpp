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

// Made-up addresses whose bytes all differ, so a field that is swapped or shifted by a byte or two
// reads as a different number.
struct _entity* const Record = reinterpret_cast<_entity*>(uintptr_t{0x11223344});
struct MatrixRecord_t* const Matrix = reinterpret_cast<MatrixRecord_t*>(uintptr_t{0x55667788});
void* const Buffer = reinterpret_cast<void*>(uintptr_t{0x99AABBCC});

// Blocks hold addresses as 32-bit numbers, so expected values are cut to the same width.
uint32_t Addr(const void* p)
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
}

// The tests compare only its address; the result 0 plays no part.
extern "C" uint32_t SomeCallback(uint32_t)
{
    return 0;
}

// One expected value in a recorded block. The offset counts bytes from the start of the block, and
// fields narrower than 4 bytes are compared as unsigned numbers.
struct Field {
    size_t offset;
    int width; // 1, 2 or 4 bytes
    uint32_t value;
};

// One wrapper call with the block it has to produce. The call must reach the host exactly once; an
// empty field list checks only the code and the context.
struct BlockCase {
    std::string name;
    uint32_t code;
    std::function<void()> call;
    std::vector<Field> fields;
};

// Leaves a pattern in the stack below the caller, where the next wrapper builds its block: a field the
// wrapper forgets to fill then reads as 0xA5 bytes rather than a lucky 0.
__attribute__((noinline)) void DirtyStack()
{
    // Volatile keeps the compiler from dropping the stores into an array that is never read. The
    // area is far larger than the blocks listed here, the longest of which ends at byte 35.
    volatile unsigned char area[4096];
    for (size_t i = 0; i < sizeof area; ++i)
        area[i] = 0xA5;
}

// Reads exactly the field's width. Reading 4 bytes for a u16 would mix in the field behind it,
// since the blocks have no padding.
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

// The blocks are packed: in ReadEntity the u16 at 12 is followed directly by the matrix address at
// 14, where natural alignment would place it at 16. A wrapper built on a padded structure would
// fail at that offset.
TEST(HostOps, BlocksCarryEveryFieldAtTheHostsOffsets)
{
    // Static, so that the lambdas can name these without capturing them and the addresses in the
    // table stay valid whenever a case runs.
    static char viewName[] = "Explosion-View-1";
    static double rect[4] = {0, 0, 1, 1};
    static uint32_t set = 0;
    static uint32_t word = 0;
    static double point[3] = {};
    static double world[3] = {};
    // The callback's address as the block stores it, used by each case that passes SomeCallback.
    const uint32_t cb = Addr(reinterpret_cast<const void*>(&SomeCallback));
    // Codes are the host's numbers, written here independently of the module's enum.
    const std::vector<BlockCase> cases = {
        {"ReadEntity: u16 size at 12, the matrix right behind it at 14",
         0x1E,
         [] { ReadEntity(0xDEADBEEF, Record, Buffer, 0x7FFF, Matrix); },
         {{0, 4, 0xDEADBEEF},
          {4, 4, Addr(Record)},
          {8, 4, Addr(Buffer)},
          {12, 2, 0x7FFF},
          {14, 4, Addr(Matrix)}}},
        {"AddEntity: u16 type, then addresses from offset 2",
         0x0C,
         [] { AddEntity(32, nullptr, Buffer, 0, Matrix, 0); },
         {{0, 2, 32}, {2, 4, 0}, {6, 4, Addr(Buffer)}, {10, 4, 0}, {14, 4, Addr(Matrix)}, {18, 4, 0}}},
        {"EnumerateEntities: trailing u16",
         0x16,
         [] { EnumerateEntities(0x0800'0001, 0x1, &SomeCallback, Buffer, 0, 0, 0); },
         {{0, 4, 0x0800'0001},
          {4, 4, 1},
          {8, 4, cb},
          {12, 4, Addr(Buffer)},
          {16, 4, 0},
          {20, 4, 0},
          {24, 2, 0}}},
        {"PickEntity: record at 20, u16 at 28, u32 at 30, u8 at 34",
         0x13,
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
         0xA4,
         [] { GetEntityAppData(77, 0x4321, reinterpret_cast<MyAppData_t*>(Buffer), 8); },
         {{0, 4, 77}, {4, 2, 0x4321}, {6, 4, Addr(Buffer)}, {10, 4, 8}}},
        {"ShowHighlightSet: colour index 5 in the high byte",
         0xAD,
         [] { ShowHighlightSet(&set, 5 << 8, 1); },
         {{0, 4, Addr(&set)}, {4, 2, 0x0500}, {6, 2, 1}}},
        {"SelectEntities: output area at 12, u16 and u8 behind",
         0x3F,
         [] { SelectEntities(&SomeCallback, Buffer, Record); },
         {{0, 4, cb}, {4, 4, Addr(Buffer)}, {8, 4, 0}, {12, 4, Addr(Record)}, {16, 2, 0}, {18, 1, 0}}},
        {"RunInteractive: u16 1 at 8",
         0x49,
         [] { RunInteractive(&SomeCallback, 0xCAFE); },
         {{0, 4, cb}, {4, 4, 0xCAFE}, {8, 2, 1}}},
        {"PickPoint: u16 mode at 4", 0x12D, [] { PickPoint(point, 1); }, {{0, 4, Addr(point)}, {4, 2, 1}}},
        {"GetColourRgb: u16 index, address at 2",
         0x7C,
         [] { GetColourRgb(9, &set); },
         {{0, 2, 9}, {2, 4, Addr(&set)}}},
        {"DrawEntityTransformed: fixed 3 at 8",
         0x189,
         [] { DrawEntityTransformed(0x42, Matrix); },
         {{0, 4, 0x42}, {4, 4, Addr(Matrix)}, {8, 4, 3}}},
        {"CreateViewLayout: u8 1 at 12",
         0x1C1,
         [] { CreateViewLayout(viewName); },
         {{0, 4, Addr(viewName)}, {4, 4, 0}, {8, 4, 0}, {12, 1, 1}}},
        {"CreateWorkView: six u32",
         0x1C2,
         [] { CreateWorkView(viewName, Buffer, rect); },
         {{0, 4, Addr(viewName)},
          {4, 4, Addr(Buffer)},
          {8, 4, 1},
          {12, 4, Addr(rect)},
          {16, 4, 0},
          {20, 4, 0}}},
        {"SaveDrawingAs: u32 1 at 4",
         0x46,
         [] { SaveDrawingAs(viewName); },
         {{0, 4, Addr(viewName)}, {4, 4, 1}}},
        {"GetDefaultAttributes: u16 type, address at 2",
         0x24,
         [] { GetDefaultAttributes(27, Buffer); },
         {{0, 2, 27}, {2, 4, Addr(Buffer)}}},
        {"HideSet: u16 flag at 4", 0xAE, [] { HideSet(&set, 1); }, {{0, 4, Addr(&set)}, {4, 2, 1}}},
        {"RebuildDisplay: u16 0", 0x76, [] { RebuildDisplay(); }, {{0, 2, 0}}},
        {"ReplaceEntity",
         0x14,
         [] { ReplaceEntity(Record, Matrix); },
         {{0, 4, Addr(Record)}, {4, 4, Addr(Matrix)}}},
        {"SetSelectionFilter",
         0x19,
         [] { SetSelectionFilter(0x0800'0000, 0x1); },
         {{0, 4, 0x0800'0000}, {4, 4, 1}}},
        {"ChooseColour", 0x5A, [] { ChooseColour(&set, &word); }, {{0, 4, Addr(&set)}, {4, 4, Addr(&word)}}},
        {"EntityPointToWorld",
         0x63,
         [] { EntityPointToWorld(point, Matrix, world); },
         {{0, 4, Addr(point)}, {4, 4, Addr(Matrix)}, {8, 4, Addr(world)}}},
        {"BodyPointToWorld",
         0x15A,
         [] { BodyPointToWorld(point, Matrix, reinterpret_cast<MatrixRecord_t*>(Buffer), world); },
         {{0, 4, Addr(point)}, {4, 4, Addr(Matrix)}, {8, 4, Addr(Buffer)}, {12, 4, Addr(world)}}},
        {"GetBodyExtent",
         0x1A7,
         [] { GetBodyExtent(Buffer, Matrix, world); },
         {{0, 4, Addr(Buffer)}, {4, 4, Addr(Matrix)}, {8, 4, Addr(world)}}},
        {"SetDynamicEntities", 0x188, [] { SetDynamicEntities(&word, 3); }, {{0, 4, Addr(&word)}, {4, 4, 3}}},
        {"RunDynamicLoop",
         0x18A,
         [] { RunDynamicLoop(&SomeCallback, 0xBEAD, &word); },
         {{0, 4, cb}, {4, 4, 0xBEAD}, {8, 4, Addr(&word)}}},
        {"SetEntityAppData",
         0xA3,
         [] { SetEntityAppData(0x51, reinterpret_cast<MyAppData_t*>(Buffer)); },
         {{0, 4, 0x51}, {4, 4, Addr(Buffer)}}},
        {"AddToHighlightSet",
         0xA9,
         [] { AddToHighlightSet(&set, 0x61); },
         {{0, 4, Addr(&set)}, {4, 4, 0x61}}},
        {"RemoveFromHighlightSet",
         0xAA,
         [] { RemoveFromHighlightSet(&set, 0x62); },
         {{0, 4, Addr(&set)}, {4, 4, 0x62}}},
        {"CreateHighlightSet", 0xA7, [] { CreateHighlightSet(&set); }, {{0, 4, Addr(&set)}}},
        {"DeleteHighlightSet", 0xA8, [] { DeleteHighlightSet(&set); }, {{0, 4, Addr(&set)}}},
        {"SelectViewLayout: u32 0 at 4",
         0x1CD,
         [] { SelectViewLayout(viewName); },
         {{0, 4, Addr(viewName)}, {4, 4, 0}}},
        {"FindWorkView: u32 0 at 4",
         0x1CE,
         [] { FindWorkView(viewName); },
         {{0, 4, Addr(viewName)}, {4, 4, 0}}},
        {"operation 0x1A0: u32 0", 0x1A0, [] { BeforeMoveBack(); }, {{0, 4, 0}}},
        {"RunHostCommand", 0x06, [] { RunHostCommand(viewName); }, {{0, 4, Addr(viewName)}}},
        {"DeleteEntity", 0x1D, [] { DeleteEntity(0x71); }, {{0, 4, 0x71}}},
        {"GetDrawingFileName", 0x2E, [] { GetDrawingFileName(viewName); }, {{0, 4, Addr(viewName)}}},
        {"GetCurrentView", 0x148, [] { GetCurrentView(Buffer); }, {{0, 4, Addr(Buffer)}}},
        {"RegisterAppId", 0xA2, [] { RegisterAppId(viewName); }, {{0, 4, Addr(viewName)}}},
        {"RegisterCommandName", 0x3D, [] { RegisterCommandName(viewName); }, {{0, 4, Addr(viewName)}}},
        {"RefreshDisplay", 0x0A, [] { RefreshDisplay(); }, {}},
        {"GetMaxEntityDataSize", 0x94, [] { GetMaxEntityDataSize(); }, {}},
    };
    for (const BlockCase& c : cases) {
        // A new gate for each case starts with an empty call list, so the one call counted below
        // belongs to this wrapper.
        RecordingGate gate;
        // Has to stand directly before the call: anything run in between could overwrite the
        // pattern in the stack area that the wrapper is about to use.
        DirtyStack();
        c.call();
        // Asserts rather than expects, because the next line takes the first element and there
        // would be none if the wrapper made no call.
        ASSERT_EQ(gate.calls.size(), 1u) << c.name;
        const GateCall& call = gate.calls[0];
        EXPECT_EQ(call.code, c.code) << c.name;
        EXPECT_EQ(call.context, RecordingGate::Context) << c.name;
        // Only the listed fields are compared, so a byte that no case names goes unchecked.
        for (const Field& f : c.fields)
            EXPECT_EQ(FieldAt(call, f), f.value) << c.name << ", offset " << f.offset;
    }
}

// The answers are chosen so that the two widths differ. 0x00010000 becomes 0 through a u16 wrapper
// and stays 0x00010000 through a u32 one; 0xFFFF0003 becomes 3, because the upper half is dropped.
TEST(HostOps, ResultsGiveTheBitsCallersTest)
{
    // A u16 result keeps the low 16 bits only; a u32 result keeps all of them, so an answer whose low
    // half is zero still means "found" or "done" there.
    struct Case {
        const char* name;
        uint32_t code;
        uint32_t answer;
        // Every result is widened to uint32_t so that one table serves all return types. The
        // signed -2 of SaveDrawingAs is compared as 0xFFFFFFFE.
        std::function<uint32_t()> call;
        uint32_t expected;
    };
    // Shared by the cases as plain output space. Static storage lets the lambdas use it without a
    // capture.
    static double p[3];
    static char name[640];
    const Case cases[] = {
        {"ReadEntity u16", 0x1E, 0x00010000, [] { return ReadEntity(1, Record, nullptr, 0, nullptr); }, 0},
        {"ReadEntity u16", 0x1E, 0xFFFF0003, [] { return ReadEntity(1, Record, nullptr, 0, nullptr); }, 3},
        {"PickPoint u16", 0x12D, 0xFFFF0001, [] { return PickPoint(p, 0); }, 1},
        {"PickEntity u16", 0x13, 0x00020000, [] { return PickEntity(1, 0, name, Record); }, 0},
        {"GetDrawingFileName u16", 0x2E, 0x00030000, [] { return GetDrawingFileName(name); }, 0},
        {"GetEntityAppData u32", 0xA4, 0x00010000,
         [] { return GetEntityAppData(1, 2, reinterpret_cast<MyAppData_t*>(name), 8); }, 0x00010000},
        {"GetBodyExtent u32", 0x1A7, 0x00010000, [] { return GetBodyExtent(name, Matrix, p); }, 0x00010000},
        {"FindWorkView u32", 0x1CE, 0x00010000, [] { return FindWorkView(name); }, 0x00010000},
        {"AddEntity u32", 0x0C, 0x00450000, [] { return AddEntity(32, nullptr, name, 0, nullptr, 0); },
         0x00450000},
        {"ReplaceEntity u32", 0x14, 0x12345678, [] { return ReplaceEntity(Record, nullptr); }, 0x12345678},
        {"GetMaxEntityDataSize u32", 0x94, 0x00010000, [] { return GetMaxEntityDataSize(); }, 0x00010000},
        {"SaveDrawingAs signed", 0x46, static_cast<uint32_t>(-2),
         [] { return static_cast<uint32_t>(SaveDrawingAs("x.prt")); }, static_cast<uint32_t>(-2)},
    };
    for (const Case& c : cases) {
        RecordingGate gate;
        // Answers only the expected operation and gives 0 for any other, so a wrapper that sent a
        // different code would miss its nonzero result.
        gate.answer = [&](uint32_t code, void*) { return code == c.code ? c.answer : 0u; };
        EXPECT_EQ(c.call(), c.expected) << c.name << " answered 0x" << std::hex << c.answer;
    }
}

// Runs without a RecordingGate, so it depends on the stub being the connected gate when it starts.
// The zeros matter to callers: an operation that answers 0 reads as nothing found or nothing done.
TEST(HostOps, BeforeTheHostConnectsEveryCallAnswersZero)
{
    // No gate connected: the stub answers.
    char name[640] = "";
    double p[3] = {};
    uint32_t set = 0;
    // A real record rather than a made-up address, since GetEntityAppData is given a place to
    // write to.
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
    // This call has no result to compare, so the test looks at the output word, which must still
    // be 0.
    CreateHighlightSet(&set);
    EXPECT_EQ(set, 0u);
    // The shared buffer still comes with the default size.
    ASSERT_NE(GetEntityDataBuffer(), nullptr);
    // The stub answers 0 to the size question, and the buffer code takes 0 as a request for its
    // default. The reported size is 32767, the largest it gives out.
    EXPECT_EQ(GetEntityDataBufferSize(), 32767u);
    // The buffer is shared by the whole module and outlives the test. Left in place, it would keep
    // its size, and a later test that expects to start without one would fail.
    FreeEntityDataBuffer();
}

} // namespace
