// The dynamic loop (step, pending events, frame; scripted actions between steps) and work views.
#include "HostTestSupport.h"

#include "host/core/Host.h"
#include "host/core/ScriptedInteraction.h"
#include "host/core/gate/Gate.h"

using namespace ostrana;
using namespace hosttest;

namespace {

// Stands in for the display: a redraw only adds "frame" to the log, which lets the test check its
// place among steps and events. The log pointer has to be set before the loop runs, because Redraw
// dereferences it.
class LoggingScript : public ScriptedInteraction {
public:
    std::vector<std::string>* log = nullptr;
    void Redraw() override { log->push_back("frame"); }
};

// Context that AnimationStep receives by address on each call. The first three members are filled
// by position where it is created, so their order matters; step and stop start from their
// defaults.
struct Animation {
    Host* host;
    std::vector<std::string>* log;
    uint32_t entity;
    int step = 0;
    bool stop = false;
};

// Callback of the dynamic loop. The context arrives as a 32-bit number and is cast back to a
// pointer, so this works only where addresses fit in 32 bits. Returning 0 asks for another step
// and 2 ends the loop.
uint32_t AnimationStep(uint32_t address)
{
    auto* a = reinterpret_cast<Animation*>(static_cast<uintptr_t>(address));
    ++a->step;
    a->log->push_back("step " + std::to_string(a->step));
    MatrixBytes m;
    m.At(3, 0) = a->step * 10.0; // the dynamic drawing's translation is in row 3
    m.At(3, 2) = -1;
    Block b(12);
    b.U32(0, a->entity).Ptr(4, &m).U32(8, 3);
    a->host->GetGate().Call(0x189, b.Data());
    // The flag is read after the draw, so the step that notices it has still logged itself and
    // moved the body.
    return a->stop ? 2 : 0;
}

class DynamicAndViews : public InScratchFolder {};

} // namespace

TEST_F(DynamicAndViews, LoopRunsStepThenEventsThenFrameAndActionsLandBetweenSteps)
{
    Host host;
    std::vector<std::string> log;
    LoggingScript script;
    script.log = &log;
    host.SetInteraction(&script);
    uint32_t body = host.GetDrawing().AddBody(MakeBox(1, 1, 1), Mat4{});
    uint32_t other = host.GetDrawing().AddBody(MakeBox(1, 1, 1), Mat4{});

    uint32_t handles[2] = {body, other};
    Block reg(8);
    // The block carries the address of the handle array and its count. Both bodies are registered,
    // but only the first is ever drawn.
    reg.Ptr(0, handles).U32(4, 2);
    host.GetGate().Call(0x188, reg.Data());
    EXPECT_EQ(host.DynamicEntities(), (std::vector<uint32_t>{body, other}));

    Animation a{&host, &log, body};
    script.SetEventPump([&] { log.push_back("events"); });
    script.AtStep(2, [&] { log.push_back("pause pressed"); });
    // Traced: the action runs after step 3, whose events and frame still follow. Step 4 then
    // draws, returns 2 and ends the loop, so no events or frame come after it.
    script.AtStep(3, [&] { a.stop = true; }); // the next step sees it and stops the loop
    uint32_t status = 0;
    Block loop(12);
    // Callback, context and the address for the status, each as a 4-byte value. The block is used
    // again below, so the context must stay at the same address.
    loop.Ptr(0, reinterpret_cast<void*>(&AnimationStep)).Ptr(4, &a).Ptr(8, &status);
    host.GetGate().Call(0x18A, loop.Data());

    const std::vector<std::string> expected = {"step 1",        "events", "frame", "step 2",
                                               "pause pressed", "events", "frame", "step 3",
                                               "events",        "frame",  "step 4"};
    EXPECT_EQ(log, expected);
    EXPECT_EQ(status, 4u);
    // Step 4 was the last to draw, with x = 4 * 10 and z = -1 in row 3.
    std::optional<Vec3> last = host.LastDrawnDisplacement(body);
    ASSERT_TRUE(last.has_value());
    EXPECT_EQ(last->x, 40);
    EXPECT_EQ(last->z, -1);
    EXPECT_FALSE(host.LastDrawnDisplacement(other).has_value()) << "never drawn";
    EXPECT_EQ(host.GetDrawing().Find(body)->placement.GetTranslation().x, 0) << "the drawing is not changed";

    // The body's own placement is at x = 0, so the 40 shown here comes entirely from the last
    // drawn matrix.
    EXPECT_EQ(host.DisplayPlacement(*host.GetDrawing().Find(body)).GetTranslation().x, 40)
        << "shown displaced";

    // A null array with a count of zero ends the run: the list empties and the body shows at its
    // own placement again.
    Block end(8);
    end.U32(0, 0).U32(4, 0);
    host.GetGate().Call(0x188, end.Data());
    EXPECT_TRUE(host.DynamicEntities().empty());
    EXPECT_EQ(host.DisplayPlacement(*host.GetDrawing().Find(body)).GetTranslation().x, 0)
        << "shown normally again";
    EXPECT_TRUE(host.LastDrawnDisplacement(body).has_value()) << "kept after the run for tests to read";
    host.GetGate().Call(0x188, reg.Data());
    EXPECT_FALSE(host.LastDrawnDisplacement(body).has_value()) << "a new run starts with a clean picture";

    // A once-only action does not come back in the next loop; the guard ends a runaway loop.
    log.clear();
    // The loop block still points to this object. Were stop left true, the first step would end
    // the loop before the limit could be reached.
    a.step = 0;
    a.stop = false;
    // Nothing sets stop this time, since the action for step 3 has been used up. The loop
    // therefore ends only through the limit, after five calls.
    host.SetDynamicStepLimit(5);
    host.GetGate().Call(0x18A, loop.Data());
    EXPECT_EQ(a.step, 5);
    EXPECT_EQ(std::count(log.begin(), log.end(), "pause pressed"), 0);
    EXPECT_EQ(host.GetCounters().stepLimitHits, 1);
}

TEST_F(DynamicAndViews, WorkViewKeepsThePictureOfTheMomentItWasMade)
{
    Host host;
    Drawing& d = host.GetDrawing();
    uint32_t body = d.AddBody(MakeBox(10, 10, 10), Mat4{});

    // The extra bytes hold a known pattern, so a write past the 120-byte record would show in the
    // first of them.
    uint8_t view[120 + 8];
    std::memset(view, 0xAB, sizeof view);
    Block get(4);
    get.Ptr(0, view);
    host.GetGate().Call(0x148, get.Data());
    EXPECT_EQ(view[120], 0xAB) << "exactly 120 bytes";
    uint8_t captured[120];
    std::memcpy(captured, view, 120);

    const char layout[] = "Explosion";
    Block create(13);
    create.Ptr(0, layout).U32(4, 0).U32(8, 0).U8(12, 1);
    host.GetGate().Call(0x1C1, create.Data());
    Block select(8);
    select.Ptr(0, layout).U32(4, 0);
    host.GetGate().Call(0x1CD, select.Data());
    auto find = [&](const char* name) {
        Block f(8);
        f.Ptr(0, name).U32(4, 0);
        return host.GetGate().Call(0x1CE, f.Data());
    };
    EXPECT_EQ(find("Explosion-View-1"), 0u);

    MatrixBytes shift;
    shift.At(0, 3) = 25;
    // Replacing gives the body a new handle, which must be kept for the move back further down.
    body = ReplaceRaw(host, body, shift); // the exploded position of the moment
    // The user turns the camera after capturing: the view keeps what was captured.
    host.GetDrawing().GetCamera().eye = {1, 2, 3};
    const char name[] = "Explosion-View-1";
    const double rect[4] = {0, 0, 300, 500};
    Block make(24);
    make.Ptr(0, name).Ptr(4, captured).U32(8, 1).Ptr(12, rect).U32(16, 0).U32(20, 0);
    // The view has to be made between the two moves: its snapshot then holds x = 25, while the
    // drawing returns to 25 - 25 = 0.
    host.GetGate().Call(0x1C2, make.Data());
    EXPECT_NE(find("Explosion-View-1"), 0u);
    uint32_t zero = 0;
    host.GetGate().Call(0x1A0, &zero);
    ReplaceRaw(host, body, [] {
        MatrixBytes back;
        back.At(0, 3) = -25;
        return back;
    }());
    HostCommandRaw(host, "AutoZoom");
    EXPECT_EQ(host.GetCounters().autoZooms, 1);
    EXPECT_EQ(host.GetCounters().endCaptures, 1);

    ASSERT_EQ(host.SaveDrawing("views.prt"), SaveResult::Written);
    // Reading the file into a second host makes the checks below depend on what was saved, not on
    // state left in the first.
    Host other;
    std::string error;
    ASSERT_TRUE(other.OpenDrawing("views.prt", &error)) << error;
    const Drawing& e = other.GetDrawing();
    EXPECT_EQ(e.CurrentLayout().name, "Explosion");
    const WorkView* v = e.CurrentLayout().Find("Explosion-View-1");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(std::memcmp(v->viewRecord.data(), captured, 120), 0);
    EXPECT_EQ(v->rectangle[3], 500);
    ASSERT_EQ(v->snapshot.size(), 1u);
    EXPECT_EQ(v->snapshot[0].placement.GetTranslation().x, 25) << "the view shows the exploded position";
    // The snapshot is matched to its entity by serial, because replacing the body changed its
    // handle.
    EXPECT_EQ(e.FindSerial(v->snapshot[0].serial)->placement.GetTranslation().x, 0)
        << "the drawing is assembled";
}

TEST_F(DynamicAndViews, AHandleThatStoppedNamingItsEntityIsNoLongerDrawn)
{
    // Each change gives the first body's serial a new handle (0: the entity is gone).
    struct Case {
        const char* name;
        std::function<uint32_t(Host&, uint32_t)> change;
    };
    const Case cases[] = {
        {"replaced through the gate", [](Host& h, uint32_t e) { return ReplaceRaw(h, e, MatrixBytes{}); }},
        {"renumbered", [](Host& h, uint32_t e) { return h.GetDrawing().Renumber(e); }},
        {"inserted again under its serial",
         [](Host& h, uint32_t e) { return h.GetDrawing().Insert(*h.GetDrawing().Find(e)); }},
        {"restored",
         [](Host& h, uint32_t e) {
             Drawing& d = h.GetDrawing();
             const uint64_t serial = d.Find(e)->serial;
             // Restoring an entity from its own unchanged snapshot still renews the handle, so the
             // new one is looked up by serial.
             d.Restore(serial, d.Snapshot(serial));
             return d.FindSerial(serial)->handle;
         }},
        {"removed", [](Host& h, uint32_t e) { return h.GetDrawing().Remove(e) ? 0u : e; }},
        {"removed with all others",
         [](Host& h, uint32_t) {
             h.GetDrawing().RemoveAll();
             return 0u;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Host host;
        Drawing& d = host.GetDrawing();
        const uint32_t body = d.AddBody(MakeBox(1, 1, 1), Mat4{});
        const uint32_t other = d.AddBody(MakeBox(1, 1, 1), Mat4{});
        const uint64_t serial = d.Find(body)->serial;
        uint32_t handles[2] = {body, other};
        Block reg(8);
        reg.Ptr(0, handles).U32(4, 2);
        host.GetGate().Call(0x188, reg.Data());
        // Answers 1 when the handle names an entity and 0 when it does not.
        auto draw = [&](uint32_t handle, double x) {
            MatrixBytes m;
            m.At(3, 0) = x;
            Block b(12);
            b.U32(0, handle).Ptr(4, &m).U32(8, 3);
            return host.GetGate().Call(0x189, b.Data());
        };
        ASSERT_EQ(draw(body, 10), 1u);
        ASSERT_EQ(draw(other, 20), 1u);

        const uint32_t now = c.change(host, body);
        ASSERT_NE(now, body);
        EXPECT_EQ(d.Find(body), nullptr);
        EXPECT_EQ(draw(body, 30), 0u) << "the old handle names nothing";
        // The refused draw leaves the earlier record alone: 10 stays and 30 is not stored.
        EXPECT_EQ(host.LastDrawnDisplacement(body)->x, 10);
        if (now) {
            ASSERT_NE(d.Find(now), nullptr);
            EXPECT_EQ(d.Find(now), d.FindSerial(serial));
            // The new handle can be drawn at once, although only the old one was registered.
            EXPECT_EQ(draw(now, 40), 1u);
            EXPECT_EQ(host.LastDrawnDisplacement(now)->x, 40);
            EXPECT_EQ(d.Handles(), (std::vector<uint32_t>{now, other})) << "enumeration keeps the order";
        }
        const bool otherKept = d.Find(other) != nullptr;
        EXPECT_EQ(draw(other, 50), otherKept ? 1u : 0u);
        // When everything was removed, the draw at 50 is refused and the earlier 20 remains.
        EXPECT_EQ(host.LastDrawnDisplacement(other)->x, otherKept ? 50 : 20);
        EXPECT_EQ(d.FindSerial(serial) != nullptr, now != 0);
    }
}

TEST_F(DynamicAndViews, EachDrawnMatrixStaysWithItsHandleWhateverTheOrderOfTheSteps)
{
    Host host;
    Drawing& d = host.GetDrawing();
    uint32_t handles[3];
    for (uint32_t& h : handles)
        h = d.AddBody(MakeBox(1, 1, 1), Mat4{});
    Block reg(8);
    reg.Ptr(0, handles).U32(4, 3);
    host.GetGate().Call(0x188, reg.Data());
    auto draw = [&](int k, double x) {
        MatrixBytes m;
        m.At(3, 0) = x;
        m.At(0, 1) = k; // a second element, so that whole matrices are compared
        Block b(12);
        b.U32(0, handles[k]).Ptr(4, &m).U32(8, 3);
        return host.GetGate().Call(0x189, b.Data());
    };
    // Steps in the registered order, then in other orders: each must land with its own handle.
    const std::vector<std::vector<int>> orders = {{0, 1, 2}, {0, 2, 1}, {2, 1, 0}, {1, 0, 2}};
    for (size_t step = 0; step < orders.size(); ++step) {
        for (int k : orders[step])
            ASSERT_EQ(draw(k, 100.0 * step + k), 1u);
        const std::map<uint32_t, Mat4> drawn = host.LastDrawnMatrices();
        // Still three entries after every step: drawing a handle again overwrites its matrix.
        ASSERT_EQ(drawn.size(), 3u);
        for (int k = 0; k < 3; ++k) {
            SCOPED_TRACE("step " + std::to_string(step) + ", entity " + std::to_string(k));
            EXPECT_EQ(host.LastDrawnDisplacement(handles[k])->x, 100.0 * step + k);
            EXPECT_EQ(drawn.at(handles[k]).m[3][0], 100.0 * step + k);
            EXPECT_EQ(drawn.at(handles[k]).m[0][1], k);
        }
    }
    // Four orders of three draws each.
    EXPECT_EQ(host.GetCounters().drawn, 12);
}
