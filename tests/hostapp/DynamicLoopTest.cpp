// The dynamic loop in the desktop host: each step is followed by the interface's pending events and
// then by a frame in which the registered entities stand where the last DrawEntityTransformed put
// them.
#include "AppTestSupport.h"

#include "host/core/gate/Blocks.h"
#include "host/core/gate/Gate.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QMenu>
#include <QMenuBar>

using namespace ostrana;
using apptest::AppTest;

namespace {

// Counts the events posted to it: the stand-in for a button press on a module's dialog.
class Receiver : public QObject {
public:
    bool event(QEvent* e) override
    {
        if (e->type() != QEvent::User)
            return QObject::event(e);
        ++received;
        return true;
    }
    int received = 0;
};

struct LoopState {
    Host* host = nullptr;
    DrawingView* view = nullptr;
    HostWindow* window = nullptr;
    size_t countDuringClose = 0;
    Receiver* receiver = nullptr;
    uint32_t box = 0;
    Vec3 shift, seenAt, leftAt;
    int steps = 0;
    std::vector<int> receivedAtStep; // what the receiver had at the start of each step
    std::vector<int> framesAtStep;   // frames rendered at the start of each step
    std::vector<uint32_t> atShifted; // the entity shown where the box was moved to
    std::vector<uint32_t> atOrigin;  // the entity shown where the box stands in the drawing
};

uint32_t Step(uint32_t argument)
{
    auto& s = *AddressOf<LoopState>(argument);
    ++s.steps;
    s.receivedAtStep.push_back(s.receiver->received);
    s.framesAtStep.push_back(s.view->FramesRendered());
    if (s.steps > 1) {
        // What the previous frame showed.
        const Renderer& r = s.view->Rendered();
        double x, y, depth;
        r.Projection().Project(s.seenAt, x, y, depth);
        s.atShifted.push_back(r.EntityAt(int(x), int(y)));
        r.Projection().Project(s.leftAt, x, y, depth);
        s.atOrigin.push_back(r.EntityAt(int(x), int(y)));
    }
    if (s.steps == 2) {
        // The user tries File > Close while the loop runs: it waits.
        for (QAction* menu : s.window->menuBar()->actions())
            for (QAction* a : menu->menu()->actions())
                if (a->text() == "&Close")
                    a->trigger();
        s.countDuringClose = s.host->GetDrawing().Count();
    }
    if (s.steps == 3)
        return CallbackStop;
    // The module draws the box displaced (translation in row 3) and the user presses a button.
    uint8_t matrix[132] = {};
    for (int i = 0; i < 4; ++i)
        PutF64(matrix, (i * 4 + i) * 8, 1.0);
    PutF64(matrix, 12 * 8, s.shift.x * s.steps);
    PutF64(matrix, 13 * 8, s.shift.y * s.steps);
    PutF64(matrix, 14 * 8, s.shift.z * s.steps);
    uint8_t draw[12];
    Put32(draw, 0, s.box);
    Put32(draw, 4, AddressField(matrix));
    Put32(draw, 8, 3);
    s.host->GetGate().Call(op::DrawEntityTransformed, draw);
    QCoreApplication::postEvent(s.receiver, new QEvent(QEvent::User));
    s.seenAt = Vec3{0, -50, 0} + s.shift * s.steps;
    s.leftAt = {0, -50, 0};
    return 0;
}

class DynamicLoopTest : public AppTest {};

} // namespace

TEST_F(DynamicLoopTest, TheLoopProcessesPendingEventsBetweenStepsAndShowsTheDisplacedEntities)
{
    HostWindow& w = Window();
    Host& host = w.GetHost();
    LoopState s;
    Receiver receiver;
    s.host = &host;
    s.view = &w.View();
    s.window = &w;
    s.receiver = &receiver;
    s.box = host.GetDrawing().AddBody(MakeBox(60, 100, 60), Mat4::Translation({-30, -50, -30}));
    s.shift = {150, 0, 0};
    LookFromFront(-100, 400, -150, 150);
    host.SetDynamicStepLimit(10); // a guard: the step ends the loop itself
    int framesDrawn = 0;
    QObject::connect(&w.View(), &DrawingView::FrameDrawn, [&] { ++framesDrawn; });

    uint8_t dynamic[8];
    Put32(dynamic, 0, AddressField(&s.box));
    Put32(dynamic, 4, 1);
    ASSERT_EQ(host.GetGate().Call(op::SetDynamicEntities, dynamic), 1u);
    uint32_t status = 0;
    uint8_t loop[12];
    Put32(loop, 0, AddressField(reinterpret_cast<void*>(&Step)));
    Put32(loop, 4, AddressField(&s));
    Put32(loop, 8, AddressField(&status));
    host.GetGate().Call(op::RunDynamicLoop, loop);

    ASSERT_EQ(s.steps, 3);
    EXPECT_EQ(s.countDuringClose, 1u) << "the drawing is not closed under a running loop";
    EXPECT_EQ(host.GetCounters().stepLimitHits, 0);
    // The event posted during step n was handled before step n + 1 began.
    EXPECT_EQ(s.receivedAtStep, (std::vector<int>{0, 1, 2}));
    // A frame after every step that went on, before the next step.
    EXPECT_GT(s.framesAtStep[1], s.framesAtStep[0]);
    EXPECT_GT(s.framesAtStep[2], s.framesAtStep[1]);
    EXPECT_EQ(framesDrawn, 2) << "a recorder hears of each frame of the loop";
    // Each frame showed the box where the last step drew it, and not where the drawing keeps it.
    EXPECT_EQ(s.atShifted, (std::vector<uint32_t>{s.box, s.box}));
    EXPECT_EQ(s.atOrigin, (std::vector<uint32_t>{0, 0}));
    EXPECT_DOUBLE_EQ(host.GetDrawing().Find(s.box)->placement.m[0][3], -30) << "the drawing is not changed";

    // Dynamic drawing ended (with no refresh asked for): once the host's loop turns, the view shows
    // the box back where the drawing has it.
    Put32(dynamic, 0, 0);
    Put32(dynamic, 4, 0);
    host.GetGate().Call(op::SetDynamicEntities, dynamic);
    QCoreApplication::processEvents();
    EXPECT_EQ(w.View().EntityAt(At({0, -50, 0})), s.box);
}

namespace {

// A run that draws the box at the given x offsets, one a step; the camera turns at one step.
struct StillState {
    Host* host = nullptr;
    DrawingView* view = nullptr;
    uint32_t box = 0;
    std::vector<double> offsets;
    int turnAt = 0;
    int steps = 0;
    int* loopFrames = nullptr;
    std::vector<int> loopFramesAtStep, renderedAtStep;
};

uint32_t StillStep(uint32_t argument)
{
    auto& s = *AddressOf<StillState>(argument);
    s.loopFramesAtStep.push_back(*s.loopFrames);
    s.renderedAtStep.push_back(s.view->FramesRendered());
    if (s.steps == static_cast<int>(s.offsets.size()))
        return CallbackStop;
    if (++s.steps == s.turnAt) {
        OrbitCamera(s.host->GetDrawing().GetCamera(), 0.3, 0);
        s.view->Invalidate();
    }
    uint8_t matrix[132] = {};
    for (int i = 0; i < 4; ++i)
        PutF64(matrix, (i * 4 + i) * 8, 1.0);
    PutF64(matrix, 12 * 8, s.offsets[s.steps - 1]);
    uint8_t draw[12];
    Put32(draw, 0, s.box);
    Put32(draw, 4, AddressField(matrix));
    Put32(draw, 8, 3);
    s.host->GetGate().Call(op::DrawEntityTransformed, draw);
    return 0;
}

} // namespace

TEST_F(DynamicLoopTest, AFrameIsDrawnOnlyWhenSomethingMovedAndTheCameraStillRepaints)
{
    HostWindow& w = Window();
    Host& host = w.GetHost();
    StillState s;
    s.host = &host;
    s.view = &w.View();
    s.box = host.GetDrawing().AddBody(MakeBox(60, 100, 60), Mat4::Translation({-30, -50, -30}));
    // Moves, holds still three steps (a paused run), the camera turns while it holds, moves again.
    s.offsets = {10, 20, 20, 20, 20, 30};
    s.turnAt = 4;
    int loopFrames = 0;
    s.loopFrames = &loopFrames;
    QObject::connect(&w.View(), &DrawingView::FrameDrawn, [&] { ++loopFrames; });
    LookFromFront(-100, 400, -150, 150);
    w.View().Rendered();
    host.SetDynamicStepLimit(20);
    uint8_t dynamic[8];
    Put32(dynamic, 0, AddressField(&s.box));
    Put32(dynamic, 4, 1);
    ASSERT_EQ(host.GetGate().Call(op::SetDynamicEntities, dynamic), 1u);
    uint8_t loop[12] = {};
    Put32(loop, 0, AddressField(reinterpret_cast<void*>(&StillStep)));
    Put32(loop, 4, AddressField(&s));
    host.GetGate().Call(op::RunDynamicLoop, loop);

    // Loop frames seen at the start of each step: one after each step that moved the box.
    EXPECT_EQ(s.loopFramesAtStep, (std::vector<int>{0, 1, 2, 2, 2, 2, 3}));
    // The camera's turn at step 4 was drawn by the view's own paint before step 5, with no loop frame.
    EXPECT_EQ(s.renderedAtStep[3], s.renderedAtStep[2]);
    EXPECT_GT(s.renderedAtStep[4], s.renderedAtStep[3]);
    EXPECT_EQ(s.renderedAtStep[5], s.renderedAtStep[4]);
}
