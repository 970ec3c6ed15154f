// The entry codes, command start, the host's notifications and the dialog slot, seen from the host.
#include "RecordingGate.h"

#include "platform/framework/ModuleState.h"
#include "platform/framework/TestResponder.h"
#include "splinta/plugin/EntityDataBuffer.h"
#include "splinta/plugin/HostOps.h"
#include "splinta/plugin/MainDialog.h"
#include "splinta/plugin/ModuleName.h"
#include "splinta/plugin/Refresh.h"
#include "splinta/plugin/VariationsHook.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>

namespace {

// Calls the entry with a local word pair that is dropped afterwards. Tests that look at what the
// entry writes back pass their own array instead.
int32_t Entry(int32_t code, uint32_t word0 = 0, uint32_t word1 = 0)
{
    uint32_t words[2] = {word0, word1};
    return SplintaEntry(code, words);
}

// Unsigned arithmetic wraps at 32 bits, so every input has a defined result: 0 gives 7, and 1
// gives 2654435768, which is negative once read as int32_t.
extern "C" uint32_t ScrambleCallback(uint32_t x)
{
    return x * 2654435761u + 7;
}

extern "C" uint32_t ThrowingCallback(uint32_t)
{
    throw std::out_of_range("index 5 outside the array");
}

uint32_t Address(HostCallback fn)
{
    return HostAddress(fn);
}

// The two bit patterns show that none of these codes writes to the caller's words, and the empty
// call list that none of them turns to the host. Code 7 is tried here without a buffer to free.
TEST(Entry, CodesAnswerTheirFixedResults)
{
    struct Case {
        int32_t code;
        int32_t result;
    };
    const Case cases[] = {{0, -1}, {-1, -1}, {6, -1}, {9, -1}, {0x7FFFFFFF, -1}, {2, 8}, {8, 2}, {7, -1}};
    RecordingGate gate;
    for (const Case& c : cases) {
        uint32_t words[2] = {0xAAAA5555u, 0x5555AAAAu};
        EXPECT_EQ(SplintaEntry(c.code, words), c.result) << "code " << c.code;
        EXPECT_EQ(words[0], 0xAAAA5555u) << "code " << c.code;
        EXPECT_EQ(words[1], 0x5555AAAAu) << "code " << c.code;
    }
    EXPECT_TRUE(gate.calls.empty());
}

// Code 3 stores the context from the second word and puts the previous one in its place. The chain
// runs from the fixture's Context to 0xA0A0A0A0 to 0xB0B0B0B0, and only the last may appear in
// later calls.
TEST(Entry, Code3ExchangesTheContextAndLaterCallsCarryTheNewOne)
{
    RecordingGate gate; // connected with its own context
    // Handing back the gate that is already connected changes the context alone, so the calls
    // below are still recorded. The entry takes addresses as 32-bit words, hence the cast.
    const uint32_t gateAddress = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(HostGate));

    uint32_t a[2] = {gateAddress, 0xA0A0A0A0u};
    EXPECT_EQ(SplintaEntry(3, a), 1);
    EXPECT_EQ(a[1], RecordingGate::Context);
    uint32_t b[2] = {gateAddress, 0xB0B0B0B0u};
    EXPECT_EQ(SplintaEntry(3, b), 1);
    EXPECT_EQ(b[1], 0xA0A0A0A0u);

    RefreshDisplay();
    DeleteEntity(42);
    ASSERT_EQ(gate.calls.size(), 2u);
    for (const GateCall& call : gate.calls)
        EXPECT_EQ(call.context, 0xB0B0B0B0u);
}

TEST(Entry, FirstConnectionGivesBackContextZero)
{
    // The fixture-free state: stub connected, context 0.
    uint32_t words[2] = {static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&StubHostGate)), 0x1234u};
    ASSERT_EQ(SplintaEntry(3, words), 1);
    EXPECT_EQ(words[1], 0u);
    // Exchanges once more to put context 0 back, because the connection is global and outlives
    // this test.
    uint32_t back[2] = {words[0], 0};
    SplintaEntry(3, back);
    EXPECT_EQ(back[1], 0x1234u);
}

TEST(Entry, Code1PassesTheFunctionsResultThrough)
{
    for (uint32_t x : {0u, 1u, 0x7FFFFFFFu, 0xFFFFFFFFu, 0x80000000u}) {
        const auto expected = static_cast<int32_t>(ScrambleCallback(x));
        EXPECT_EQ(Entry(1, Address(&ScrambleCallback), x), expected) << x;
    }
}

// The exception must not reach the host: the entry turns it into one message carrying the
// exception's text and answers 0.
TEST(Entry, Code1WithAThrowingCallbackReportsAndAnswersZero)
{
    fw::TestResponder responder;
    EXPECT_EQ(Entry(1, Address(&ThrowingCallback), 5), 0);
    ASSERT_EQ(responder.Messages().size(), 1u);
    EXPECT_NE(responder.Messages()[0].text.find("index 5 outside the array"), std::string::npos);
}

// A stand-in for the main dialog that counts what the frame asks of it.
struct DialogLog {
    int constructed = 0;
    int deleted = 0;
    int created = 0;
    unsigned templateId = 0;
    int shown = 0;
    int destroyed = 0;
    int enabledTrue = 0;
    int enabledFalse = 0;
    // Depth at the latest Show or Enable call; at least 1 means that the module state was guarded
    // while the dialog ran.
    int guardDepthSeen = 0;
    // This flag and the next are set by the tests to steer the fake; the other fields are filled
    // by it.
    bool createSucceeds = true;
    bool refreshInsideEnable = false;
};
// Global because the dialogs are created and deleted by the code under test, and the counts have
// to survive them.
DialogLog Log;

class FakeDialog : public IMainDialog {
public:
    FakeDialog() { ++Log.constructed; }
    ~FakeDialog() override { ++Log.deleted; }
    bool Create(unsigned templateId) override
    {
        ++Log.created;
        Log.templateId = templateId;
        return Log.createSucceeds;
    }
    void Show() override
    {
        ++Log.shown;
        Log.guardDepthSeen = fw::ModuleStateGuard::Depth();
    }
    void Enable(bool enable) override
    {
        ++(enable ? Log.enabledTrue : Log.enabledFalse);
        Log.guardDepthSeen = fw::ModuleStateGuard::Depth();
        if (Log.refreshInsideEnable) {
            // Two requests within one call, so that a test can tell whether they are gathered into
            // a single refresh.
            RequestRefresh();
            RequestRefresh();
        }
    }
    void DestroyWindow() override
    {
        ++Log.destroyed;
        ReleaseMainDialog(this); // what a self-closing window does; must not delete twice
    }
};

int ClearedVariations = 0;

// Gives every test a fresh log, a factory for the fake dialog and a host that answers only the app
// id request with a nonzero value.
class CommandStart : public ::testing::Test {
protected:
    void SetUp() override
    {
        Log = DialogLog{};
        ClearedVariations = 0;
        RegisterMainDialogFactory([]() -> IMainDialog* { return new FakeDialog; });
        RegisterClearVariations([] { ++ClearedVariations; });
        gate.answer = [](uint32_t code, void*) -> uint32_t {
            return code == OP_RegisterAppId ? 0xBEEF1234u : 0;
        };
    }
    void TearDown() override
    {
        // The dialog slot, both registrations and AppDataId are global, so they are emptied here
        // or the next test would start with them.
        CloseMainDialog();
        RegisterMainDialogFactory(nullptr);
        RegisterClearVariations(nullptr);
        AppDataId = 0;
    }
    RecordingGate gate;
};

TEST_F(CommandStart, RegistersBothNamesAndKeepsTheLow16BitsOfTheAppId)
{
    EXPECT_EQ(Entry(4), 0);
    const GateCall* command = gate.Last(OP_RegisterCommandName);
    const GateCall* app = gate.Last(OP_RegisterAppId);
    ASSERT_NE(command, nullptr);
    ASSERT_NE(app, nullptr);
    // The block carries the name's address as a 32-bit number, which is widened back to a pointer.
    // That lets the test compare both the text and the exact array passed.
    const auto* commandName = reinterpret_cast<const char*>(static_cast<uintptr_t>(command->U32(0)));
    const auto* appName = reinterpret_cast<const char*>(static_cast<uintptr_t>(app->U32(0)));
    EXPECT_STREQ(commandName, "Splinta");
    EXPECT_STREQ(appName, "Splinta");
    EXPECT_EQ(commandName, ModuleNameCopy); // the host may write into the command's name
    EXPECT_EQ(appName, ModuleName);
    // Only the low half of the answer 0xBEEF1234 is kept.
    EXPECT_EQ(AppDataId, 0x1234);

    gate.answer = [](uint32_t code, void*) -> uint32_t { return code == OP_RegisterAppId ? 0x00020077u : 0; };
    Entry(4);
    EXPECT_EQ(AppDataId, 0x0077); // the last value wins
    EXPECT_EQ(gate.Count(OP_RegisterCommandName), 2u);
}

TEST_F(CommandStart, WithoutADialogFactoryOnlyTheNamesAreRegistered)
{
    RegisterMainDialogFactory(nullptr);
    EXPECT_EQ(Entry(4), 0);
    EXPECT_EQ(gate.calls.size(), 2u);
    EXPECT_EQ(GetMainDialog(), nullptr);
}

TEST_F(CommandStart, CreatesTheDialogOnceAndShowsItEachTime)
{
    Entry(4);
    Entry(4);
    EXPECT_EQ(Log.constructed, 1);
    EXPECT_EQ(Log.created, 1);
    EXPECT_EQ(Log.templateId, 3000u);
    EXPECT_EQ(Log.shown, 2);
    EXPECT_GE(Log.guardDepthSeen, 1);
    EXPECT_NE(GetMainDialog(), nullptr);
}

// The dialog object exists before its window does. When Create fails it has to be deleted again
// and never shown, or the slot would hold a dialog without a window.
TEST_F(CommandStart, ADialogWhoseWindowCannotBeCreatedIsReleased)
{
    Log.createSucceeds = false;
    Entry(4);
    EXPECT_EQ(Log.deleted, 1);
    EXPECT_EQ(Log.shown, 0);
    EXPECT_EQ(GetMainDialog(), nullptr);
}

TEST_F(CommandStart, CloseNotificationsDestroyTheDialogAndEmptyTheVariations)
{
    for (uint32_t number : {4u, 5u}) {
        Log = DialogLog{};
        ClearedVariations = 0;
        Entry(4);
        EXPECT_EQ(Entry(5, number, 0), 0);
        EXPECT_EQ(Log.destroyed, 1) << number;
        // The fake releases itself inside DestroyWindow, so a count of 1 shows that closing does
        // not delete it a second time.
        EXPECT_EQ(Log.deleted, 1) << number;
        EXPECT_EQ(GetMainDialog(), nullptr) << number;
        EXPECT_EQ(ClearedVariations, 1) << number;
        Entry(4); // a fresh dialog
        EXPECT_EQ(Log.constructed, 2) << number;
        // Empties the slot before the next round resets the log; otherwise Entry(4) would find the
        // old dialog and construct none.
        CloseMainDialog();
    }
}

// Number 5 empties the variations even without a dialog, while 14 and the unknown 99 leave them
// alone. The suspend count has to be back at 0 afterwards, and the host is not called.
TEST_F(CommandStart, NotificationsWithNoDialogAreHarmless)
{
    EXPECT_EQ(Entry(5, 5, 0), 0);
    EXPECT_EQ(ClearedVariations, 1);
    EXPECT_EQ(Entry(5, 14, 1), 0);
    EXPECT_EQ(RedrawSuspendCount, 0u);
    EXPECT_EQ(Entry(5, 99, 1), 0);
    EXPECT_EQ(ClearedVariations, 1);
    EXPECT_TRUE(gate.calls.empty());
}

// A last word of 0 disables the dialog and any other value, here 7, enables it. The two refresh
// requests made inside Enable reach the host as one call per notification, so the running count
// goes from 1 to 2.
TEST_F(CommandStart, Notification14EnablesAndRefreshesOnceAtTheEnd)
{
    Entry(4);
    gate.calls.clear();
    Log.refreshInsideEnable = true;
    EXPECT_EQ(Entry(5, 14, 0), 0);
    EXPECT_EQ(Log.enabledFalse, 1);
    EXPECT_GE(Log.guardDepthSeen, 1);
    EXPECT_EQ(gate.Count(OP_RefreshDisplay), 1u);
    EXPECT_EQ(RedrawSuspendCount, 0u);
    Entry(5, 14, 7);
    EXPECT_EQ(Log.enabledTrue, 1);
    EXPECT_EQ(gate.Count(OP_RefreshDisplay), 2u);
}

TEST_F(CommandStart, ADialogThatClosesItselfLeavesTheSlotEmpty)
{
    Entry(4);
    ReleaseMainDialog(GetMainDialog());
    EXPECT_EQ(Log.deleted, 1);
    EXPECT_EQ(GetMainDialog(), nullptr);
    Entry(4);
    EXPECT_EQ(Log.constructed, 2);
}

TEST(EntityDataBuffer, HostSizeOrDefaultAndCode7FreesForANewAllocation)
{
    // usable: what ReadEntity's u16 size may be given; allocated: what is really there.
    struct Case {
        uint32_t hostSize;
        uint32_t allocated;
        uint32_t usable;
    };
    // A host size of 0 falls back to 32768 bytes. The usable size is capped at 32767, so 65536
    // allocates everything but reports 32767, while 1000 stays as it is.
    const Case cases[] = {
        {0, 32768, 32767}, {1000, 1000, 1000}, {32767, 32767, 32767}, {65536, 65536, 32767}};
    for (const Case& c : cases) {
        RecordingGate gate;
        gate.answer = [&](uint32_t code, void*) { return code == OP_GetMaxEntityDataSize ? c.hostSize : 0u; };
        EXPECT_EQ(GetEntityDataBufferSize(), 0u);
        void* first = GetEntityDataBuffer();
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(GetEntityDataBufferSize(), c.usable) << c.hostSize;
        std::memset(first, 0x5A, c.allocated); // under the sanitizers a short block shows here
        // The second request returns the same block and does not ask the host for the size again.
        EXPECT_EQ(GetEntityDataBuffer(), first);
        EXPECT_EQ(gate.Count(OP_GetMaxEntityDataSize), 1u);

        EXPECT_EQ(Entry(7), -1);
        EXPECT_EQ(GetEntityDataBufferSize(), 0u);
        EXPECT_EQ(Entry(7), -1); // nothing left to free
        // After the release the size is asked for anew, which makes the second query. The final
        // code 7 leaves no buffer for the next case, which expects to start at size 0.
        ASSERT_NE(GetEntityDataBuffer(), nullptr);
        EXPECT_EQ(gate.Count(OP_GetMaxEntityDataSize), 2u);
        EXPECT_EQ(Entry(7), -1);
    }
}

} // namespace
