// Operations decoded from raw block bytes written at the catalogue's offsets.
#include "HostTestSupport.h"

#include "host/core/Host.h"
#include "host/core/ScriptedInteraction.h"
#include "host/core/gate/Gate.h"

#include <cmath>
#include <functional>
#include <set>

using namespace ostrana;
using namespace hosttest;

namespace {

constexpr uint32_t ReadEntityCode = 0x1E;

uint32_t ReadEntityRaw(Host& host, uint32_t handle, void* record, void* buffer, uint16_t size, void* matrix)
{
    // The block is packed: the 16-bit size at offset 12 is followed directly by the matrix address
    // at 14, with no padding. Addresses take four bytes, which gives 18 bytes in total.
    Block b(18);
    b.U32(0, handle).Ptr(4, record).Ptr(8, buffer).U16(12, size).Ptr(14, matrix);
    return host.GetGate().Call(ReadEntityCode, b.Data());
}

// The scratch folder matters to the test that saves and reopens a drawing under a bare file name.
class GateBlocks : public InScratchFolder {};

} // namespace

TEST_F(GateBlocks, ReadEntityTakesTheSizeAsU16AndNeverWritesPastTheBuffer)
{
    Host host;
    std::vector<PolyVertex> vertices;
    // Every coordinate differs from vertex to vertex, so a swapped field or a wrong stride shows
    // up in the comparison.
    for (int i = 0; i < 5; ++i)
        vertices.push_back({i * 0.5, 10.0 + i, 20.0 + i});
    uint32_t handle = host.GetDrawing().AddPolyline(vertices, Mat4::Translation({1, 2, 3}));

    // A vertex takes 24 bytes, and the count is the number of whole vertices that fit, up to the
    // five there are. Size 95 gives 3 with 23 bytes left over; 240 has room for ten but still
    // gives 5.
    struct Case {
        bool withBuffer;
        uint16_t size;
        uint16_t expectedCount;
    } cases[] = {{false, 0, 0}, {true, 23, 0}, {true, 72, 3}, {true, 95, 3}, {true, 120, 5}, {true, 240, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        // The buffer is larger than the biggest size passed, and the record has eight extra bytes,
        // so writes past either end hit a known fill value.
        std::vector<uint8_t> buffer(256, 0xEE);
        std::vector<uint8_t> record(332 + 8, 0xCD);
        MatrixBytes m;
        uint32_t r =
            ReadEntityRaw(host, handle, record.data(), c.withBuffer ? buffer.data() : nullptr, c.size, &m);
        // Reading succeeds even if no vertex fits; only the count and the address show that none
        // were delivered.
        ASSERT_NE(r & 0xFFFF, 0u);
        EXPECT_EQ(At<uint16_t>(record.data(), 0), 22);
        EXPECT_EQ(At<uint32_t>(record.data(), 12), handle);
        EXPECT_EQ(At<uint16_t>(record.data(), 102), c.expectedCount);
        // The address is zero whenever the count is zero, also for size 23, where a buffer was
        // given but is too small for one vertex.
        EXPECT_EQ(At<uint32_t>(record.data(), 104), c.expectedCount ? Addr(buffer.data()) : 0u);
        // The check starts at the given size, not at the last vertex written. For size 95, bytes
        // 72 to 94 belong to the host and are not looked at.
        for (size_t i = c.withBuffer ? c.size : 0; i < buffer.size(); ++i)
            ASSERT_EQ(buffer[i], 0xEE) << "byte " << i << " written past the given size";
        for (size_t i = 332; i < record.size(); ++i)
            ASSERT_EQ(record[i], 0xCD) << "byte " << i << " behind the record written";
        for (uint16_t v = 0; v < c.expectedCount; ++v) {
            EXPECT_EQ(At<double>(buffer.data(), v * 24u), vertices[v].h);
            EXPECT_EQ(At<double>(buffer.data(), v * 24u + 8), vertices[v].x);
            EXPECT_EQ(At<double>(buffer.data(), v * 24u + 16), vertices[v].y);
        }
        // The placement arrives at the address stored at offset 14, in the column convention.
        EXPECT_EQ(m.At(0, 3), 1);
        EXPECT_EQ(m.At(1, 3), 2);
        EXPECT_EQ(m.At(2, 3), 3);
        EXPECT_EQ(m.At(3, 3), 1);
    }
    // A handle that names no entity must give zero, here with neither a vertex buffer nor a matrix
    // to fill.
    std::vector<uint8_t> record(332);
    EXPECT_EQ(ReadEntityRaw(host, handle + 1, record.data(), nullptr, 0, nullptr), 0u);
}

TEST_F(GateBlocks, AddEntityReadsTypeAttributesDataAndMatrixAtTheirOffsets)
{
    Host host;
    // The data passed in is the record without its first 32 bytes, which is why 300 bytes are
    // enough for a record of 332.
    std::vector<uint8_t> data(300, 0);
    const double line[4] = {1, 2, 11, 12};
    std::memcpy(data.data(), line, sizeof line); // record offsets 32..63
    // The attributes land in the record from offset 2 on: byte 2, the colour 42, becomes record
    // byte 4, and the 3 at byte 4 becomes the layer at record offset 6.
    uint8_t attributes[12] = {0, 1, 42, 0, 3, 0, 0, 0, 0, 0, 0, 0};
    MatrixBytes m;
    m.At(2, 3) = 5;
    Block b(22);
    b.U16(0, 3).Ptr(2, attributes).Ptr(6, data.data()).U32(10, 0).Ptr(14, &m).U32(18, 0);
    uint32_t h = host.GetGate().Call(0x0C, b.Data());
    ASSERT_NE(h, 0u);
    const Entity* e = host.GetDrawing().Find(h);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->type, 3);
    ASSERT_EQ(e->points.size(), 2u);
    EXPECT_EQ(e->points[1].x, 11);
    EXPECT_EQ(e->placement.GetTranslation().z, 5);
    std::vector<uint8_t> record(332);
    ASSERT_NE(ReadEntityRaw(host, h, record.data(), nullptr, 0, nullptr), 0u);
    EXPECT_EQ(record[4], 42) << "the colour is record byte 4";
    EXPECT_EQ(At<uint16_t>(record.data(), 6), 3) << "layer follows the width";

    // A polyline's vertex count sits at record offset 102, its array address at 104.
    const double vertices[6] = {0, 0, 0, 0.5, 10, 0};
    std::vector<uint8_t> poly(300, 0);
    uint16_t count = 2;
    uint32_t address = Addr(vertices);
    // Record offsets 102 and 104 become 70 and 72 here, since the data begins at record offset 32.
    // The array is passed by address, so it has to stay alive until the call returns.
    std::memcpy(poly.data() + 70, &count, 2);
    std::memcpy(poly.data() + 72, &address, 4);
    Block p(22);
    // The attribute and matrix addresses are zero here, and the polyline is still added, so both
    // can be left out.
    p.U16(0, 22).U32(2, 0).Ptr(6, poly.data()).U32(10, 0).U32(14, 0).U32(18, 0);
    const Entity* pl = host.GetDrawing().Find(host.GetGate().Call(0x0C, p.Data()));
    ASSERT_NE(pl, nullptr);
    ASSERT_EQ(pl->vertices.size(), 2u);
    EXPECT_EQ(pl->vertices[1].h, 0.5);
    EXPECT_EQ(pl->vertices[1].x, 10);

    Block unknown(22);
    // The data is the valid line from above, so the refusal comes from the type number alone.
    unknown.U16(0, 99).U32(2, 0).Ptr(6, data.data()).U32(10, 0).U32(14, 0).U32(18, 0);
    EXPECT_EQ(host.GetGate().Call(0x0C, unknown.Data()), 0u);
}

namespace {
// A stopAfter of 0 means the enumeration is not stopped: the comparison comes after a type was
// added, when the size is at least 1.
struct EnumContext {
    std::vector<uint16_t> types;
    size_t stopAfter = 0;
    uint32_t stopValue = 2;
};
// The host knows only the record's address. The callback gets the same address back and finds its
// context 332 bytes further on, so the record must stay the first member and keep its exact size.
struct EnumBuffer {
    uint8_t record[332];
    EnumContext* context; // the caller's context right behind the record
};
uint32_t CountingCallback(uint32_t address)
{
    auto* buffer = reinterpret_cast<EnumBuffer*>(static_cast<uintptr_t>(address));
    EnumContext* c = buffer->context;
    c->types.push_back(At<uint16_t>(buffer->record, 0));
    // The stop value is returned on the chosen call only, and every other call returns 0 to go on.
    return c->types.size() == c->stopAfter ? c->stopValue : 0;
}
} // namespace

TEST_F(GateBlocks, EnumerationReachesTheCallersContextAndStopsOnTwo)
{
    Host host;
    Drawing& d = host.GetDrawing();
    // Together with the bodies and the embedded file this gives three entities of type 3, two of
    // type 27 and one of type 32, which are the numbers expected in the table.
    for (int i = 0; i < 3; ++i)
        d.AddLine({0, 0}, {1.0 + i, 0});
    d.AddBody(MakeBox(1, 1, 1), Mat4{});
    d.AddBody(MakeBox(2, 2, 2), Mat4{});
    d.AddEmbeddedFile("data.bin", {1, 2, 3});

    // The bit number in the mask is the entity type, with types from 32 on in the high word: high
    // = 1 selects type 32. A return value of 0x00010002 stops the run because its low half is 2,
    // while 0x00020000 does not.
    struct Case {
        uint32_t low, high;
        size_t stopAfter;
        uint32_t stopValue;
        std::vector<uint16_t> expected;
    } cases[] = {
        {1u << 3, 0, 0, 2, {3, 3, 3}},
        {0xFFFFFFFF, 0xFFFFFFFF, 2, 2, {3, 3}},
        {0xFFFFFFFF, 0xFFFFFFFF, 1, 0x00010002, {3}}, // only the low 16 bits are looked at
        {0xFFFFFFFF, 0xFFFFFFFF, 1, 0x00020000, {3, 3, 3, 27, 27, 32}},
        {0, 1, 0, 2, {32}},
        {1u << 27, 0, 0, 2, {27, 27}},
    };
    for (const Case& c : cases) {
        EnumContext ctx;
        ctx.stopAfter = c.stopAfter;
        ctx.stopValue = c.stopValue;
        // Context and buffer are new for each row, so types gathered in one row cannot leak into
        // the next.
        EnumBuffer buffer{};
        buffer.context = &ctx;
        Block b(26);
        b.U32(0, c.low).U32(4, c.high).Ptr(8, reinterpret_cast<void*>(&CountingCallback)).Ptr(12, &buffer);
        b.U32(16, 0).U32(20, 0).U16(24, 0);
        host.GetGate().Call(0x16, b.Data());
        EXPECT_EQ(ctx.types, c.expected);
        // The context pointer doubles as a guard: a host that wrote more than 332 bytes would have
        // changed it.
        EXPECT_EQ(buffer.context, &ctx) << "the host wrote behind the record";
    }
}

TEST_F(GateBlocks, SelectionIsFilteredOnceAndCarriesTheContext)
{
    Host host;
    ScriptedInteraction script;
    host.SetInteraction(&script);
    uint32_t line = host.GetDrawing().AddLine({0, 0}, {1, 0});
    uint32_t body = host.GetDrawing().AddBody(MakeBox(1, 1, 1), Mat4{});
    // Each selection gets its own buffer and reports through the same callback as the enumeration,
    // so the context shows which entities passed and in what order.
    auto select = [&](EnumContext& ctx) {
        EnumBuffer buffer{};
        buffer.context = &ctx;
        char output[16];
        Block b(19);
        b.Ptr(0, reinterpret_cast<void*>(&CountingCallback)).Ptr(4, &buffer).U32(8, 0).Ptr(12, output);
        b.U16(16, 0).U8(18, 0);
        host.GetGate().Call(0x3F, b.Data());
    };
    // The filter lets through type 3 only. It is set once, before the first of two identical
    // selections, so the difference between them is due to the filter being used up.
    Block filter(8);
    filter.U32(0, 1u << 3).U32(4, 0);
    host.GetGate().Call(0x19, filter.Data());
    script.QueueSelection({body, line});
    EnumContext first;
    select(first);
    EXPECT_EQ(first.types, std::vector<uint16_t>{3});
    script.QueueSelection({body, line});
    EnumContext second;
    select(second);
    // Without the filter both entities arrive in the order they were queued, the body before the
    // line.
    EXPECT_EQ(second.types, (std::vector<uint16_t>{27, 3})) << "the filter restricts only the next selection";
    ASSERT_EQ(script.Requests().size(), 2u);
    EXPECT_EQ(script.Requests()[0].maskLow, 1u << 3);
}

TEST_F(GateBlocks, AppDataRecordFollowsTheU16ApplicationId)
{
    Host host;
    uint32_t h = host.GetDrawing().AddBody(MakeBox(1, 1, 1), Mat4{});
    const char name[] = "Splinta";
    Block reg(4);
    reg.Ptr(0, name);
    // The application id is only 16 bits wide, so the upper half of the result is cut off before
    // the id is used in the blocks.
    uint16_t app = static_cast<uint16_t>(host.GetGate().Call(0xA2, reg.Data()));
    ASSERT_NE(app, 0);
    EXPECT_EQ(host.GetGate().Call(0xA2, reg.Data()) & 0xFFFF, app) << "one id per name";

    // The 16-bit id comes first, the tag sits at offset 8 and the value at 12. The query further
    // down uses the same layout with the value left at zero.
    Block record(16);
    record.U16(0, app).U16(2, 0).U32(4, 8).U32(8, 0x006144EC).U32(12, 0xCAFE1234);
    Block set(8);
    set.U32(0, h).Ptr(4, record.Data());
    host.GetGate().Call(0xA3, set.Data());

    // The query record is both input and output: its id and tag say what to look for, and the
    // value found is written into its last field. The caller's id is overwritten even when the
    // call fails.
    auto get = [&](uint16_t appId, uint32_t tag, uint32_t& id) {
        Block query(16);
        query.U16(0, appId).U16(2, 0).U32(4, 8).U32(8, tag).U32(12, 0);
        Block b(14);
        b.U32(0, h).U16(4, appId).Ptr(6, query.Data()).U32(10, 8);
        uint32_t r = host.GetGate().Call(0xA4, b.Data());
        id = At<uint32_t>(query.Data(), 12);
        return r;
    };
    uint32_t id = 0;
    EXPECT_NE(get(app, 0x006144EC, id), 0u);
    EXPECT_EQ(id, 0xCAFE1234u);
    EXPECT_EQ(get(app, 0x11111111, id), 0u) << "another tag";
    EXPECT_EQ(get(static_cast<uint16_t>(app + 1), 0x006144EC, id), 0u) << "another application";
    ASSERT_EQ(host.GetDrawing().Find(h)->appData.size(), 1u);
    // The drawing stores the application's name rather than the number it was registered under.
    EXPECT_EQ(host.GetDrawing().Find(h)->appData[0].application, "Splinta");
}

TEST_F(GateBlocks, HighlightAndHideSets)
{
    Host host;
    uint32_t a = host.GetDrawing().AddLine({0, 0}, {1, 0});
    uint32_t b = host.GetDrawing().AddLine({0, 0}, {2, 0});
    uint32_t set = 0;
    Block create(4);
    // The call writes the new set's handle into this variable. The other set operations are also
    // given the variable's address, not its value, so it must outlive them.
    create.Ptr(0, &set);
    host.GetGate().Call(0xA7, create.Data());
    ASSERT_NE(set, 0u);
    for (uint32_t h : {a, b}) {
        Block add(8);
        add.Ptr(0, &set).U32(4, h);
        host.GetGate().Call(0xA9, add.Data());
    }
    auto show = [&](uint16_t colourField, uint16_t on) {
        Block s(8);
        s.Ptr(0, &set).U16(4, colourField).U16(6, on);
        host.GetGate().Call(0xAD, s.Data());
    };
    // The colour sits in the upper byte of the field: 0x0500 means colour 5.
    show(0x0500, 1);
    EXPECT_EQ(host.HighlightColour(a), std::optional<uint8_t>(5));
    // Removing a member while the set is shown takes effect at once: it loses its colour, while
    // the other keeps it.
    Block remove(8);
    remove.Ptr(0, &set).U32(4, a);
    host.GetGate().Call(0xAA, remove.Data());
    EXPECT_EQ(host.HighlightColour(a), std::nullopt);
    EXPECT_EQ(host.HighlightColour(b), std::optional<uint8_t>(5));
    show(0, 0);
    EXPECT_EQ(host.HighlightColour(b), std::nullopt);

    auto hide = [&](uint16_t on) {
        Block s(6);
        s.Ptr(0, &set).U16(4, on);
        host.GetGate().Call(0xAE, s.Data());
    };
    // Hiding acts on the set's present members, so the line removed above stays visible.
    hide(1);
    EXPECT_FALSE(host.GetDrawing().Find(b)->visible);
    EXPECT_TRUE(host.GetDrawing().Find(a)->visible);
    hide(0);
    EXPECT_TRUE(host.GetDrawing().Find(b)->visible);
    hide(1);
    // The block used for creating the set fits here too, because deleting also takes just the
    // address of the variable.
    host.GetGate().Call(0xA8, create.Data());
    EXPECT_TRUE(host.GetDrawing().Find(b)->visible) << "deleting a hiding set shows its entities again";
    EXPECT_TRUE(host.HighlightSets().empty());
}

TEST_F(GateBlocks, ColoursSizesAndUnknownCodes)
{
    Host host;
    auto rgb = [&](uint16_t index) {
        // Preset to a value that can be recognised, so that a call which writes nothing can be
        // told from one that answers.
        uint32_t value = 0x00FFFFFF;
        Block b(6);
        b.U16(0, index).Ptr(2, &value);
        host.GetGate().Call(0x7C, b.Data());
        return value;
    };
    EXPECT_EQ(rgb(1), 0x000000FFu) << "red sits in the low byte";
    EXPECT_EQ(rgb(5), 0x00FF0000u);
    EXPECT_EQ(rgb(300), 0x00FFFFFFu) << "no such index: the preset stays";
    std::set<uint32_t> distinct;
    for (uint16_t i = 0; i < 256; ++i)
        distinct.insert(rgb(i));
    // A few table entries may share a colour, but at least 241 of the 256 must differ.
    EXPECT_GT(distinct.size(), 240u);

    // This operation takes no arguments, so a null block is allowed. It reports the configured
    // maximum, which the next lines set to 0 and read back.
    EXPECT_EQ(host.GetGate().Call(0x94, nullptr), 0x7FFFu);
    host.SetMaxEntityDataSize(0);
    EXPECT_EQ(host.GetGate().Call(0x94, nullptr), 0u);

    uint32_t zero = 0;
    EXPECT_EQ(host.GetGate().Call(0x1A0, &zero), 1u);
    EXPECT_EQ(host.GetGate().Call(0x3E7, &zero), 0u);
    // The list holds just the second code, so the call before it was recognised and not merely
    // answered by chance.
    EXPECT_EQ(host.GetGate().UnknownCodes(), std::vector<uint32_t>{0x3E7});
    // The code itself is a known one, so the zero comes from the context number.
    EXPECT_EQ(Gate::Enter(&zero, 0x12345678, 0x1E), 0u) << "an unknown context reaches nothing";
}

TEST(Handles, LowSixteenBitsAreNeverZeroAndNoHandleRepeats)
{
    std::set<uint32_t> seen;
    for (int i = 0; i < 70000; ++i) { // more than 65536 steps: the counter passes a multiple of 0x10000
        uint32_t h = FreshHandle();
        // Callers test just the low 16 bits of a result for success, as the tests above do, so a
        // handle ending in 0000 would look like a failure.
        ASSERT_NE(h & 0xFFFF, 0u);
        ASSERT_TRUE(seen.insert(h).second);
    }
}

TEST_F(GateBlocks, PickingGoesThroughTheInteractionAndFillsTheBlocksAddresses)
{
    Host host;
    ScriptedInteraction script;
    host.SetInteraction(&script);
    // A box two units wide, moved by 10 along x, has its centre at x = 11, the number expected in
    // the scratch area below.
    uint32_t body = host.GetDrawing().AddBody(MakeBox(2, 2, 2), Mat4::Translation({10, 0, 0}));
    uint32_t line = host.GetDrawing().AddLine({0, 0}, {1, 0});
    // The mask in the block admits bodies only, type 27. The result is cut to its low 16 bits, the
    // part that tells success from failure.
    auto pick = [&](uint8_t* record, uint8_t* scratch) {
        Block b(35);
        b.U32(0, 1u << 27).U32(4, 0).Ptr(8, scratch).U32(12, 0).U32(16, 0).Ptr(20, record).U32(24, 0);
        b.U16(28, 0).U32(30, 0).U8(34, 0);
        return host.GetGate().Call(0x13, b.Data()) & 0xFFFF;
    };
    std::vector<uint8_t> record(332, 0), scratch(64, 0);
    script.QueueEntity(body);
    EXPECT_NE(pick(record.data(), scratch.data()), 0u);
    EXPECT_EQ(At<uint32_t>(record.data(), 12), body);
    EXPECT_EQ(At<double>(scratch.data(), 0), 11) << "the picked body's centre";
    // The interaction does offer the line, but its type 3 is not in the mask, so the pick fails
    // just as a cancelled one does.
    script.QueueEntity(line);
    EXPECT_EQ(pick(record.data(), scratch.data()), 0u) << "outside the mask";
    script.QueueEntityCancel();
    EXPECT_EQ(pick(record.data(), scratch.data()), 0u);
    EXPECT_EQ(script.Requests().back().maskLow, 1u << 27);

    auto point = [&](double* out, uint16_t mode) {
        Block b(6);
        b.Ptr(0, out).U16(4, mode);
        return host.GetGate().Call(0x12D, b.Data()) & 0xFFFF;
    };
    double p[3] = {0, 0, 0};
    script.QueuePoint({1, 2, 3});
    EXPECT_NE(point(p, 1), 0u);
    EXPECT_EQ(p[2], 3);
    EXPECT_EQ(script.Requests().back().mode, 1);
    script.QueuePointCancel();
    EXPECT_EQ(point(p, 0), 0u);
    EXPECT_EQ(point(p, 0), 0u) << "nothing queued: cancelled";
    // Only the last request counts as unanswered. The cancellations queued before it were answers,
    // even though the module sees zero in both cases.
    EXPECT_EQ(script.Unanswered(), 1u);

    uint8_t attributes[12];
    // The fill value shows how far the host writes: byte 2 must change and byte 8 must not.
    std::memset(attributes, 0xEE, sizeof attributes);
    Block def(6);
    def.U16(0, 15).Ptr(2, attributes);
    host.GetGate().Call(0x24, def.Data());
    EXPECT_EQ(attributes[2], 2) << "a text's default colour";
    EXPECT_EQ(attributes[8], 0xEE) << "eight bytes filled, the rest of the room untouched";
}

TEST_F(GateBlocks, NothingAModuleSendsCanMakeTheSavedDrawingUnreadable)
{
    // Values a drawing file cannot hold (NaN, infinities) are refused or never stored, so the
    // drawing still saves and opens again. A NaN bulge is a polyline gap and is kept.
    Host host;
    Drawing& d = host.GetDrawing();
    const double nan = std::nan(""), inf = HUGE_VAL;
    uint32_t line = d.AddLine({0, 0}, {1, 0});
    // The data is taken by value, so its address in the block stays valid for the whole call.
    auto add = [&](uint16_t t, std::vector<uint8_t> data) {
        Block b(22);
        b.U16(0, t).U32(2, 0).Ptr(6, data.data()).U32(10, 0).U32(14, 0).U32(18, 0);
        return host.GetGate().Call(0x0C, b.Data());
    };
    auto withDoubles = [](size_t off, std::vector<double> values) {
        std::vector<uint8_t> data(300, 0);
        std::memcpy(data.data() + off, values.data(), values.size() * 8);
        return data;
    };
    // Three doubles make one vertex, so the count is a third of the length. The block holds only
    // the address of the caller's vector, which is why that vector is passed by reference and must
    // outlive the call.
    auto polyline = [&](const std::vector<double>& vertices) {
        std::vector<uint8_t> data(300, 0);
        uint16_t n = static_cast<uint16_t>(vertices.size() / 3);
        uint32_t address = Addr(vertices.data());
        std::memcpy(data.data() + 70, &n, 2);
        std::memcpy(data.data() + 72, &address, 4);
        return add(22, data);
    };
    // The hatch data begins with a 32-bit point count, so its doubles start at offset 4. The
    // infinity is the x of the second point.
    std::vector<uint8_t> hatch = withDoubles(4, {0, 0, inf, 1});
    const uint32_t two = 2;
    std::memcpy(hatch.data(), &two, 4);
    // Both lists hold two vertices and one NaN, and only its place differs: in h it marks a gap
    // and is accepted, in x it is a bad coordinate and is refused.
    std::vector<double> gap = {0, 0, 0, nan, 5, 0}, badVertex = {0, 0, 0, 0, nan, 0};

    struct Case {
        const char* what;
        std::function<uint32_t()> call;
        bool accepted;
    } cases[] = {
        {"line with a NaN end",
         [&] {
             return add(3, withDoubles(0, {0, 0, nan, 1}));
         },
         false},
        {"arc with an infinite radius",
         [&] {
             return add(5, withDoubles(0, {0, 0, inf, 0, 1}));
         },
         false},
        {"hatch with an infinite point", [&] { return add(19, hatch); }, false},
        {"polyline with a NaN coordinate", [&] { return polyline(badVertex); }, false},
        {"polyline with a gap", [&] { return polyline(gap); }, true},
        {"work view with a NaN rectangle",
         [&] {
             const double rect[4] = {0, nan, 300, 500};
             const char name[] = "V";
             Block b(24);
             b.Ptr(0, name).U32(4, 0).U32(8, 1).Ptr(12, rect).U32(16, 0).U32(20, 0);
             return host.GetGate().Call(0x1C2, b.Data());
         },
         false},
    };
    // The calls share one drawing, so a refused one must leave nothing behind. Only the polyline
    // with a gap adds to it, which the count after loading relies on.
    for (const Case& c : cases)
        EXPECT_EQ(c.call() != 0, c.accepted) << c.what;

    // Two moves by the largest double would overflow the placement: the second one is not applied.
    MatrixBytes far;
    // One move fits into a double, but two would make 3.4e308, above the limit of about 1.8e308,
    // and so become infinite.
    far.At(0, 3) = 1.7e308;
    // The handle is taken anew from each call, because the one passed in may no longer name the
    // line afterwards.
    line = ReplaceRaw(host, line, far);
    line = ReplaceRaw(host, line, far);
    ASSERT_NE(line, 0u);
    EXPECT_EQ(d.Find(line)->placement.GetTranslation().x, 1.7e308);

    ASSERT_EQ(host.SaveDrawing("kept.prt"), SaveResult::Written);
    Host other;
    std::string error;
    ASSERT_TRUE(other.OpenDrawing("kept.prt", &error)) << error;
    // The two are the line added at the start and the polyline with a gap.
    EXPECT_EQ(other.GetDrawing().Count(), 2u);
    // Comparing the bytes covers the gap as well: a NaN is not equal to itself, so comparing the
    // values would fail even after a perfect round trip.
    EXPECT_EQ(DrawingFile::ToBytes(other.GetDrawing()), DrawingFile::ToBytes(d));
}
