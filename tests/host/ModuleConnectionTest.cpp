// The entry protocol from the host's side, against a small module written here: gate hand-over,
// queries, command start, notifications, and callbacks run directly or through entry code 1.
#include "HostTestSupport.h"

#include "host/core/Host.h"
#include "host/core/ScriptedInteraction.h"
#include "host/core/gate/Gate.h"

#include <stdexcept>

using namespace ostrana;
using namespace hosttest;

namespace {

// ---- a minimal module --------------------------------------------------------------------------
struct TestModule {
    // Null until entry code 3 stores the host's gate, so Call may be used only after a connect.
    uint32_t (*gate)(void*, uint32_t, uint32_t) = nullptr;
    uint32_t context = 0;
    int entered1 = 0;
    int callbacks = 0;
    std::vector<std::pair<uint32_t, uint32_t>> notifications;
    uint32_t chosenColour = 0, chosenRgb = 0;
    bool throwOnCommand = false;
} g_module;

// Every gate call of the module goes through here. It adds the context from the latest connect, so
// after a second connect the calls carry the newer context.
uint32_t Call(uint32_t code, void* block)
{
    return g_module.gate(block, g_module.context, code);
}

uint32_t EnumCallback(uint32_t)
{
    // Returning 0 lets the enumeration go on: with three lines in the drawing this is reached
    // three times.
    ++g_module.callbacks;
    return 0;
}

// Offers colour 3 and passes the addresses of both fields, so the host writes its answer straight
// into g_module. The fields are set again on each run, which lets a test tell a cancelled dialog
// (still 3) from an earlier answer.
uint32_t ChooseInside(uint32_t)
{
    g_module.chosenColour = 3;
    g_module.chosenRgb = 0;
    Block b(8);
    b.Ptr(0, &g_module.chosenColour).Ptr(4, &g_module.chosenRgb);
    Call(0x5A, b.Data());
    return 0;
}

// The module's single entry point, switched on the code. Code 3 has to come before code 4, because
// a command start calls back through the gate that code 3 stores.
int32_t TestEntry(int32_t code, uint32_t* data)
{
    switch (code) {
    case 1:
        // Counted before the call, so a callback that throws is still counted. data[0] is the
        // callback's address and data[1] its one argument; its result becomes the entry's result.
        ++g_module.entered1;
        return static_cast<int32_t>(
            reinterpret_cast<uint32_t (*)(uint32_t)>(static_cast<uintptr_t>(data[0]))(data[1]));
    case 2:
        return 8;
    case 3: {
        g_module.gate =
            reinterpret_cast<uint32_t (*)(void*, uint32_t, uint32_t)>(static_cast<uintptr_t>(data[0]));
        // Swaps contexts with the host: the new one is kept and the former one goes back in
        // data[1]. The first connect returns 0, the second returns the first connection's context.
        uint32_t previous = g_module.context;
        g_module.context = data[1];
        data[1] = previous;
        return 1;
    }
    case 4: {
        // Thrown before any gate call, so the exception leaves through the entry itself and not
        // through a callback inside the gate.
        if (g_module.throwOnCommand)
            throw std::runtime_error("a module bug");
        static char name[] = "TestMod";
        Block b(4);
        b.Ptr(0, name);
        Call(0x3D, b.Data());
        Call(0xA2, b.Data());
        uint8_t buffer[340];
        // The last field is two bytes at offset 24, which gives 26 bytes. All of them are written
        // below, so none of the 0xCD filling reaches the host.
        Block e(26);
        e.U32(0, 0xFFFFFFFF)
            .U32(4, 0xFFFFFFFF)
            .Ptr(8, reinterpret_cast<void*>(&EnumCallback))
            .Ptr(12, buffer);
        e.U32(16, 0).U32(20, 0).U16(24, 0);
        Call(0x16, e.Data());
        return 0;
    }
    case 5:
        g_module.notifications.push_back({data[0], data[1]});
        return 0;
    case 8:
        return 2;
    default:
        return -1;
    }
}

class ModuleConnections : public InScratchFolder {
protected:
    // g_module is global, so without this reset the counts, notifications and context of one test
    // would show up in the next.
    void SetUp() override { g_module = TestModule{}; }
};

} // namespace

// Connects the same entry twice. Since the module keeps one context, the second connection must be
// handed the first one's, and the two contexts must differ.
TEST_F(ModuleConnections, ConnectHandsOverTheGateAndAsksTheQueries)
{
    Host host;
    ModuleConnection& m = host.ConnectEntry(&TestEntry);
    EXPECT_TRUE(m.Connected());
    EXPECT_EQ(m.ContextReturned(), 0u) << "the module's previous context comes back in word 1";
    EXPECT_EQ(g_module.context, m.Context());
    EXPECT_EQ(m.AnswerToQuery2(), 8);
    EXPECT_EQ(m.AnswerToQuery8(), 2);
    ModuleConnection& again = host.ConnectEntry(&TestEntry);
    EXPECT_EQ(again.ContextReturned(), m.Context());
    EXPECT_NE(again.Context(), m.Context());
}

TEST_F(ModuleConnections, CommandStartRunsCallbacksDirectlyOrThroughEntryCodeOne)
{
    for (CallbackMode mode : {CallbackMode::Direct, CallbackMode::ThroughEntry}) {
        // SetUp runs once per test, not once per mode, so the counters are cleared again here.
        // Otherwise the second pass would count six callbacks instead of three.
        g_module = TestModule{};
        Host host;
        for (int i = 0; i < 3; ++i)
            host.GetDrawing().AddLine({0, 0}, {1, 1});
        ModuleConnection& m = host.ConnectEntry(&TestEntry, mode);
        EXPECT_EQ(m.RunCommand(), 0);
        EXPECT_EQ(host.CommandNames(), std::vector<std::string>{"TestMod"});
        EXPECT_EQ(host.ApplicationNames(), std::vector<std::string>{"TestMod"});
        EXPECT_EQ(g_module.callbacks, 3);
        int expectedThroughEntry = mode == CallbackMode::ThroughEntry ? 3 : 0;
        EXPECT_EQ(g_module.entered1, expectedThroughEntry);
        EXPECT_EQ(static_cast<int>(m.CallbacksThroughEntry()), expectedThroughEntry);
    }
}

TEST_F(ModuleConnections, ModalDialogsAndClosingAreNotified)
{
    Host host;
    ScriptedInteraction script;
    host.SetInteraction(&script);
    ModuleConnection& m = host.ConnectEntry(&TestEntry, CallbackMode::ThroughEntry);
    script.QueueColour(5);
    // The module asks for a colour from inside one of its callbacks.
    m.RunCallback(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&ChooseInside)), 0);
    EXPECT_EQ(g_module.chosenColour, 5u);
    EXPECT_EQ(g_module.chosenRgb, host.GetPalette().Rgb(5));
    using N = std::vector<std::pair<uint32_t, uint32_t>>;
    EXPECT_EQ(g_module.notifications, (N{{14, 0}, {14, 1}})) << "disabled before, enabled after";
    ASSERT_EQ(script.Requests().size(), 1u);
    EXPECT_EQ(script.Requests()[0].mode, 3) << "the current colour is offered";

    script.QueueColourCancel();
    // Called directly this time. ChooseInside puts 3 back before asking, so finding 3 afterwards,
    // and not the 5 chosen earlier, shows that cancelling wrote no index.
    ChooseInside(0);
    EXPECT_EQ(g_module.chosenColour, 3u) << "cancelled: the index stays";

    // Drops what the dialogs sent, so that the comparison below sees only the notification for
    // closing.
    g_module.notifications.clear();
    host.CloseDrawing();
    EXPECT_EQ(g_module.notifications, (N{{5, 0}}));
}

TEST_F(ModuleConnections, LoadingFailuresSayWhatIsWrong)
{
    Host host;
    std::string error;
    EXPECT_EQ(host.LoadModule(m_folder.File("nothing.so"), &error), nullptr);
    EXPECT_NE(error.find("cannot load"), std::string::npos) << error;
    // The maths library loads but has no module entry, so this reaches the second failure, past
    // the one for a file that cannot be loaded.
    EXPECT_EQ(host.LoadModule("libm.so.6", &error), nullptr);
    EXPECT_NE(error.find("no function Ostrana_Entry"), std::string::npos) << error;
    EXPECT_TRUE(host.Modules().empty());
}

namespace {
// Callbacks of a faulty module; the host and the test reach each other through this.
struct Misbehaviour {
    Host* host = nullptr;
    int calls = 0;
    int throwAt = 1; // the call that throws (0: none)
    bool deleteEverything = false;
};
Misbehaviour g_bad;

// Works in a fixed order: count, delete, change, throw. The count therefore includes the call that
// throws, and the change is already made when the exception starts. After a deletion of everything
// no handle is left, so the change is skipped.
uint32_t BadCallback(uint32_t)
{
    ++g_bad.calls;
    if (g_bad.deleteEverything)
        for (uint32_t h : g_bad.host->GetDrawing().Handles()) {
            Block del(4);
            del.U32(0, h);
            Call(0x1D, del.Data());
        }
    if (g_bad.calls == 1 && !g_bad.host->GetDrawing().Handles().empty()) {
        // An interaction's callback changes the drawing before it fails.
        MatrixBytes shift;
        // Row 0, column 3 is the x translation, so the entity moves to x = 5, the value the test
        // looks for later.
        shift.At(0, 3) = 5;
        std::vector<uint8_t> record(332);
        Block read(18);
        read.U32(0, g_bad.host->GetDrawing().Handles()[0])
            .Ptr(4, record.data())
            .U32(8, 0)
            .U16(12, 0)
            .U32(14, 0);
        Call(0x1E, read.Data());
        uint32_t address = Addr(&shift);
        // The entities here are lines, so the matrix address goes in the record at offset 28 and
        // the block's second word is 0, as ReplaceRaw does for anything but a body.
        std::memcpy(record.data() + 28, &address, 4);
        Block replace(8);
        replace.Ptr(0, record.data()).U32(4, 0);
        Call(0x14, replace.Data());
    }
    if (g_bad.calls == g_bad.throwAt)
        throw std::runtime_error("a module bug");
    return 0;
}
} // namespace

// Runs four kinds of misbehaviour in both callback modes, each on a fresh host with three lines.
// Each time the gate call must return 0, leave no loop or interaction open, and the host must
// still save and notify. The last part lets the exception escape from the entry instead of a
// callback.
TEST_F(ModuleConnections, TheHostSurvivesAModuleThatMisbehaves)
{
    uint8_t buffer[340];
    uint32_t status = 0;
    // One row per kind of misbehaviour; code also selects the block layout below. expectedCalls is
    // where the host must stop: 2 when the second call throws, 1 when the first call deletes all
    // that was left to enumerate.
    struct Case {
        const char* what;
        uint32_t code;
        int throwAt;
        bool deleteEverything;
        int expectedCalls;
    } cases[] = {
        {"enumeration callback throws at the second entity", 0x16, 2, false, 2},
        {"enumeration callback deletes every entity", 0x16, 0, true, 1},
        {"dynamic-loop step throws at step 3", 0x18A, 3, false, 3},
        {"interaction callback changes the drawing, then throws", 0x49, 1, false, 1},
    };
    for (CallbackMode mode : {CallbackMode::Direct, CallbackMode::ThroughEntry})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) +
                         (mode == CallbackMode::Direct ? ", direct" : ", through entry"));
            Host host;
            for (int i = 0; i < 3; ++i)
                host.GetDrawing().AddLine({0, 0}, {1.0 + i, 0});
            const uint64_t first = host.GetDrawing().Entities().begin()->first;
            // Connecting also replaces the gate and context in g_module, so Call reaches this host
            // and not the one destroyed at the end of the previous pass.
            ModuleConnection& m = host.ConnectEntry(&TestEntry, mode);
            g_bad = Misbehaviour{&host, 0, c.throwAt, c.deleteEverything};
            void* callback = reinterpret_cast<void*>(&BadCallback);
            Block b(26);
            if (c.code == 0x16)
                b.U32(0, 0xFFFFFFFF)
                    .U32(4, 0xFFFFFFFF)
                    .Ptr(8, callback)
                    .Ptr(12, buffer)
                    .U32(16, 0)
                    .U32(20, 0)
                    .U16(24, 0);
            else if (c.code == 0x18A)
                b.Ptr(0, callback).U32(4, 0).Ptr(8, &status);
            else
                b.Ptr(0, callback).U32(4, 0).U16(8, 1);
            EXPECT_EQ(Call(c.code, b.Data()), 0u);
            EXPECT_EQ(g_bad.calls, c.expectedCalls);
            // Only an exception counts as a failed call; deleting every entity from the callback
            // does not.
            EXPECT_EQ(host.GetGate().FailedCalls(), c.throwAt ? 1 : 0);
            EXPECT_FALSE(host.InDynamicLoop());
            EXPECT_FALSE(host.Journal().InInteraction());
            if (c.code == 0x49) {
                EXPECT_EQ(host.GetDrawing().FindSerial(first)->placement.GetTranslation().x, 5);
                HostCommandRaw(host, "Undo");
                EXPECT_EQ(host.GetDrawing().FindSerial(first)->placement.GetTranslation().x, 0)
                    << "what the failed interaction changed is one undo step";
            }
            // The host still serves the module.
            const char name[] = "after.prt";
            // A relative name, so the file lands in the scratch folder, which is the current
            // directory.
            Block save(8);
            save.Ptr(0, name).U32(4, 1);
            EXPECT_EQ(Call(0x46, save.Data()), 0u);
            EXPECT_EQ(m.Notify(7, 0), 0);
        }

    Host host;
    ModuleConnection& m = host.ConnectEntry(&TestEntry);
    g_module.throwOnCommand = true;
    EXPECT_EQ(m.RunCommand(), -1) << "an exception out of the entry is a refused call";
    EXPECT_EQ(m.EscapedExceptions(), 1u);
    g_module.throwOnCommand = false;
    // The same connection is used again after the refused call, which shows that the exception did
    // not end it.
    EXPECT_EQ(m.RunCommand(), 0);
    EXPECT_EQ(host.CommandNames(), std::vector<std::string>{"TestMod"});
}
