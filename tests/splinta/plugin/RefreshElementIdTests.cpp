// Deferred refresh and element IDs, through the recording gate.
#include "RecordingGate.h"

#include "splinta/plugin/ElementId.h"
#include "splinta/plugin/HostOps.h"
#include "splinta/plugin/Refresh.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(Refresh, NestedSuspensionsRefreshOnceAfterTheOutermost)
{
    RecordingGate gate;
    SuspendRefresh();
    RequestRefresh();
    RequestRefresh();
    SuspendRefresh();
    RequestRefresh();
    ResumeRefresh();
    EXPECT_EQ(gate.Count(OP_RefreshDisplay), 0u);
    ResumeRefresh();
    EXPECT_EQ(gate.Count(OP_RefreshDisplay), 1u);
    EXPECT_EQ(gate.calls.size(), 1u);

    // A suspension with no request inside stays silent; a stale flag from before does not count.
    RedrawPending = true;
    {
        RefreshSuspension quiet;
    }
    EXPECT_EQ(gate.Count(OP_RefreshDisplay), 1u);

    RequestRefresh(); // outside any suspension: at once
    EXPECT_EQ(gate.Count(OP_RefreshDisplay), 2u);
    EXPECT_FALSE(RedrawPending);
}

uint32_t Word(const unsigned char* bytes, size_t offset)
{
    uint32_t value;
    std::memcpy(&value, bytes + offset, 4);
    return value;
}

// The first 12 bytes of every element-ID record the module hands over: id, 0, length 8, tag.
void ExpectRecordHead(const unsigned char* record)
{
    EXPECT_EQ(record[0] | record[1] << 8, 0x2A5);
    EXPECT_EQ(record[2] | record[3] << 8, 0);
    EXPECT_EQ(Word(record, 4), 8u);
    EXPECT_EQ(Word(record, 8), 0x006144ECu);
}

class ElementIds : public ::testing::Test {
protected:
    void SetUp() override { AppDataId = 0x2A5; }
    void TearDown() override { AppDataId = 0; }
    RecordingGate gate;
};

TEST_F(ElementIds, AnExistingRecordIsReturnedAndNothingAttached)
{
    gate.answer = [](uint32_t code, void* block) -> uint32_t {
        if (code != OP_GetEntityAppData)
            return 0;
        uint32_t recordAddress;
        std::memcpy(&recordAddress, static_cast<char*>(block) + 6, 4);
        auto* record = reinterpret_cast<unsigned char*>(static_cast<uintptr_t>(recordAddress));
        ExpectRecordHead(record);
        EXPECT_EQ(Word(record, 12), 0u); // the ID field starts zeroed
        const uint32_t stored = 0x0BADF00D;
        std::memcpy(record + 12, &stored, 4);
        return 0x00010000; // a u32 result: nonzero although its low half is 0
    };
    EXPECT_EQ(GetOrCreateElementId(0x77), 0x0BADF00Du);
    ASSERT_EQ(gate.calls.size(), 1u);
    EXPECT_EQ(gate.calls[0].U32(0), 0x77u);
    EXPECT_EQ(gate.calls[0].U16(4), 0x2A5);
    EXPECT_EQ(gate.calls[0].U32(10), 8u);
}

TEST_F(ElementIds, AnEntityWithoutARecordGetsANewOneAndOneRefresh)
{
    uint32_t attached[2] = {};
    int n = 0;
    gate.answer = [&](uint32_t code, void* block) -> uint32_t {
        if (code == OP_SetEntityAppData) {
            uint32_t recordAddress;
            std::memcpy(&recordAddress, static_cast<char*>(block) + 4, 4);
            const auto* record =
                reinterpret_cast<const unsigned char*>(static_cast<uintptr_t>(recordAddress));
            ExpectRecordHead(record);
            attached[n++ % 2] = Word(record, 12);
        }
        return 0;
    };
    const uint32_t first = GetOrCreateElementId(0x91);
    EXPECT_EQ(gate.Count(OP_GetEntityAppData), 1u);
    ASSERT_EQ(gate.Count(OP_SetEntityAppData), 1u);
    EXPECT_EQ(gate.Last(OP_SetEntityAppData)->U32(0), 0x91u);
    EXPECT_EQ(attached[0], first);
    EXPECT_EQ(gate.Count(OP_RefreshDisplay), 1u);

    // Inside a suspension the refresh waits; a second ID is another random number.
    SuspendRefresh();
    const uint32_t second = CreateElementId(0x92);
    EXPECT_EQ(gate.Count(OP_RefreshDisplay), 1u);
    ResumeRefresh();
    EXPECT_EQ(gate.Count(OP_RefreshDisplay), 2u);
    EXPECT_EQ(attached[1], second);
    EXPECT_NE(first, second);
}

} // namespace
