// The interaction of the desktop host answers with real clicks in the view: synthesised mouse and
// key events at the projected positions of the entities.
#include "AppTestSupport.h"

#include "host/app/SketchTool.h"
#include "host/core/gate/Blocks.h"
#include "host/core/gate/Gate.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <memory>

using namespace ostrana;
using apptest::AppTest;

namespace {

// Places two boxes and a line before a camera looking along y, so that a test can name a point in
// space and click where it is projected. The calls under test block until the user has answered;
// the answers are therefore queued beforehand with Later and run inside the request's event loop.
class ClickInteractionTest : public AppTest {
protected:
    void SetUp() override
    {
        Drawing& d = Window().GetHost().GetDrawing();
        // The boxes reach over x from -250 to -150 and from 150 to 250, and over y and z from -50
        // to 50. Their faces towards the viewer lie at y = -50, which is why the clicks below aim
        // at that depth.
        m_left = d.AddBody(MakeBox(100, 100, 100), Mat4::Translation({-250, -50, -50}));
        m_right = d.AddBody(MakeBox(100, 100, 100), Mat4::Translation({150, -50, -50}));
        // A line in the xz plane, between the boxes, in front of nothing.
        m_line = d.AddLine({-20, 0}, {20, 0}, Mat4::Frame({0, 0, 0}, {1, 0, 0}, {0, 0, 1}));
        LookFromFront(-300, 300, -150, 150);
    }
    // Runs the user's actions from inside the request's own event loop.
    void Later(std::function<void()> actions) { QTimer::singleShot(0, std::move(actions)); }
    void Click(QPoint p, Qt::MouseButton b = Qt::LeftButton)
    {
        QTest::mouseClick(&Window().View(), b, {}, p);
    }
    void Key(Qt::Key k) { QTest::keyClick(&Window().View(), k); }
    Interaction& User() { return Window().GetInteraction(); }
    const Drawing& D() { return Window().GetHost().GetDrawing(); }

    uint32_t m_left = 0, m_right = 0, m_line = 0;
    // The first word has one bit for each entity type, so a mask for other types is made by
    // shifting 1 by the type's number.
    const TypeMask m_bodiesOnly{1u << type::Body, 0};
};

} // namespace

TEST_F(ClickInteractionTest, ClickSelectsShiftAddsCtrlTogglesAndEnterOrRightClickFinishes)
{
    // The first two points are the middles of the boxes' front faces, and the third lies on the
    // line, off its middle. The last is a pixel near the view's corner, where nothing is drawn.
    const QPoint left = At({-200, -50, 0}), right = At({200, -50, 0}), line = At({10, 0, 0}), empty(5, 5);
    auto shift = [&](QPoint p) { QTest::mouseClick(&Window().View(), Qt::LeftButton, Qt::ShiftModifier, p); };
    auto ctrl = [&](QPoint p) {
        QTest::mouseClick(&Window().View(), Qt::LeftButton, Qt::ControlModifier, p);
    };
    struct Case {
        const char* what;
        std::function<void()> actions;
        // Compared unsorted, so the order of selection counts: in the first case the left box is
        // replaced by the right one and then added again, giving right before left.
        std::vector<uint32_t> expected;
    };
    // The second case goes from {left} to {left, right} to {right}; the closing right click falls
    // on a selected body and doesn't change the result. In the third the background click empties
    // the set and the line is refused, which leaves the right box alone. Escape drops what was
    // already selected.
    const Case cases[] = {
        {"a click replaces, Shift+click adds, Enter finishes",
         [&] {
             Click(left);
             Click(right);
             shift(left);
             Key(Qt::Key_Return);
         },
         {m_right, m_left}},
        {"Ctrl+click takes an entity out again; a right click finishes",
         [&] {
             Click(left);
             ctrl(right);
             ctrl(left);
             Click(right, Qt::RightButton);
         },
         {m_right}},
        {"the mask keeps the line out, a click on the background clears",
         [&] {
             Click(left);
             Click(empty);
             shift(line);
             shift(right);
             Key(Qt::Key_Enter);
         },
         {m_right}},
        {"Escape cancels",
         [&] {
             Click(left);
             Key(Qt::Key_Escape);
         },
         {}},
    };
    for (const Case& c : cases) {
        Later(c.actions);
        EXPECT_EQ(User().SelectEntities(D(), m_bodiesOnly), c.expected) << c.what;
        EXPECT_TRUE(Window().View().Rendered().Selection().empty()) << "selection marks go with the request";
    }
}

TEST_F(ClickInteractionTest, SelectedEntitiesShowInTheSelectionColourWhileTheUserSelects)
{
    const QPoint left = At({-200, -50, 0});
    QRgb before = apptest::PixelAt(Window().View(), left).rgb();
    QRgb during = 0;
    // The colour has to be read inside the request, between the click and Return, because the
    // marks are gone once the request has returned.
    Later([&] {
        Click(left);
        during = apptest::PixelAt(Window().View(), left).rgb();
        Key(Qt::Key_Return);
    });
    User().SelectEntities(D(), m_bodiesOnly);
    EXPECT_NE(during, before);
    EXPECT_GT(qRed(during), qBlue(during) + 60) << "orange marks the selection";
}

TEST_F(ClickInteractionTest, PickEntityTakesTheFirstAdmittedEntityClicked)
{
    const TypeMask linesOnly{1u << type::Line, 0};
    Later([&] {
        Click(At({-200, -50, 0})); // a body: not admitted
        Click(At({10, 0, 0}));
    });
    EXPECT_EQ(User().PickEntity(D(), linesOnly), m_line);
    Later([&] { Key(Qt::Key_Escape); });
    // Cancelling a pick gives 0 instead of a handle.
    EXPECT_EQ(User().PickEntity(D(), linesOnly), 0u);
}

TEST_F(ClickInteractionTest, APickSaysWhatItTakesAndAClickOnSomethingElseSaysWhatIsExpected)
{
    const TypeMask linesOnly{1u << type::Line, 0};
    QStringList prompts;
    Later([&] {
        // The timer fires only when the request is already waiting, so its prompt is in the status
        // bar by now. The second reading comes after the refused click, while the same request
        // still waits.
        prompts << Window().statusBar()->currentMessage();
        Click(At({-200, -50, 0})); // a body
        prompts << Window().statusBar()->currentMessage();
        Click(At({10, 0, 0}));
    });
    EXPECT_EQ(User().PickEntity(D(), linesOnly), m_line);
    ASSERT_EQ(prompts.size(), 2);
    EXPECT_TRUE(prompts[0].startsWith("Pick a line:")) << prompts[0].toStdString();
    EXPECT_TRUE(prompts[1].startsWith("That is a body; a line is expected here."))
        << prompts[1].toStdString();
}

TEST_F(ClickInteractionTest, PickPointFindsTheBodysSurfaceOrTheViewPlane)
{
    // A click falls on a whole pixel, so the point found can be off by a little across the view.
    // Three pixels, converted to drawing units, allow for that. Depth doesn't depend on the
    // rounding here and is checked far more strictly.
    const double tolerance = 3 * Window().View().Rendered().Projection().PixelSize();
    // On a body: the point on its front face (y = -50) under the cursor.
    Later([&] { Click(At({180, -50, 20})); });
    std::optional<Vec3> p = User().PickPoint(D(), 0);
    ASSERT_TRUE(p);
    EXPECT_NEAR(p->x, 180, tolerance);
    EXPECT_NEAR(p->y, -50, 1e-3);
    EXPECT_NEAR(p->z, 20, tolerance);

    // Beside the bodies: the plane through the camera's target facing the viewer (y = 0 here).
    Later([&] { Click(At({0, 0, 120})); });
    p = User().PickPoint(D(), 1);
    ASSERT_TRUE(p);
    EXPECT_NEAR(p->x, 0, tolerance);
    EXPECT_NEAR(p->y, 0, 1e-6);
    EXPECT_NEAR(p->z, 120, tolerance);

    Later([&] { Key(Qt::Key_Escape); });
    EXPECT_FALSE(User().PickPoint(D(), 0));
}

TEST_F(ClickInteractionTest, AWaitingRequestEndsAsCancelledWhenTheWindowCloses)
{
    Later([&] {
        Click(At({-200, -50, 0}));
        Window().close(); // refused while the request waits, but the request ends
    });
    EXPECT_TRUE(User().SelectEntities(D(), m_bodiesOnly).empty());
    // The close was refused, so the window is still there after the request has ended with an
    // empty selection.
    EXPECT_TRUE(Window().isVisible());
}

TEST_F(ClickInteractionTest, ChooseColourIsAClickOnTheSwatchOfThePaletteDialog)
{
    // The module's gate call: the index word in and out, the RGB word out.
    Host& host = Window().GetHost();
    struct Case {
        int swatch;     // clicked before the button; -1 none
        bool ok;        // OK or Cancel
        uint32_t index; // the index word afterwards
    };
    // The index starts at 9. Swatch 42 with OK stores 42; swatch 200 with Cancel leaves 9; OK
    // without a swatch confirms the 9 that was passed in.
    for (Case c : {Case{42, true, 42}, Case{200, false, 9}, Case{-1, true, 9}}) {
        uint32_t index = 9, rgb = 0;
        uint8_t block[8];
        Put32(block, 0, AddressField(&index));
        Put32(block, 4, AddressField(&rgb));
        bool shown = false;
        // The gate call blocks in the dialog, so a timer polls until a modal widget is up. It
        // stops itself before clicking, as the clicks must happen once. The captured locals stay
        // alive because the call returns only after the dialog has closed.
        auto* timer = new QTimer(&Window());
        QObject::connect(timer, &QTimer::timeout, [&, timer] {
            QWidget* dialog = QApplication::activeModalWidget();
            if (!dialog)
                return;
            timer->stop();
            timer->deleteLater();
            shown = true;
            if (c.swatch >= 0)
                dialog->findChild<QToolButton*>(QString("colour%1").arg(c.swatch))->click();
            auto* buttons = dialog->findChild<QDialogButtonBox*>();
            buttons->button(c.ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
        });
        timer->start(5);
        uint32_t r = host.GetGate().Call(op::ChooseColour, block);
        EXPECT_TRUE(shown);
        EXPECT_EQ(r, c.ok ? 1u : 0u) << c.swatch;
        EXPECT_EQ(index, c.index) << c.swatch;
        // The RGB word must match the index word in every case, the cancelled one included,
        // although it was 0 before the call.
        EXPECT_EQ(rgb, host.GetPalette().Rgb(static_cast<uint8_t>(c.index))) << c.swatch;
    }
}

TEST_F(ClickInteractionTest, ADragTurnsTheCameraAndIsNoClick)
{
    DrawingView& view = Window().View();
    const QPoint from = At({-200, -50, 0}), to = from + QPoint(60, 25);
    // A copy, not a reference: the drag changes the drawing's camera, and a reference would
    // compare it with itself.
    const Camera before = D().GetCamera();
    // Qt tells the button that caused an event from the buttons held during it. A move has no
    // causing button but the left one held; a release names the left one and holds none.
    auto send = [&](QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent e(type, p, view.mapToGlobal(p), button, held, Qt::NoModifier);
        QApplication::sendEvent(&view, &e);
    };
    Later([&] {
        send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        for (int i = 1; i <= 5; ++i)
            send(QEvent::MouseMove, from + (to - from) * i / 5, Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
        Key(Qt::Key_Return);
    });
    EXPECT_TRUE(User().SelectEntities(D(), m_bodiesOnly).empty())
        << "the press on a body was the start of a drag";
    const Camera& after = D().GetCamera();
    // The eye has moved while its distance to the target is unchanged, so the drag was a turn and
    // not a zoom.
    EXPECT_GT((after.eye - before.eye).Length(), 1.0);
    EXPECT_NEAR((after.eye - after.target).Length(), (before.eye - before.target).Length(), 1e-6);
}

TEST_F(ClickInteractionTest, APickedPointIsNeverAnInfinityOfACameraOutOfRange)
{
    // A drawing may bring a camera whose lengths overflow: nothing it sees has coordinates.
    Camera& c = Window().GetHost().GetDrawing().GetCamera();
    c.target = {0, 0, 0};
    // Squaring 1e300 gives 1e600, beyond the largest double of about 1.8e308, so a length worked
    // out from squares becomes infinite.
    c.eye = {1e300, -1e300, 1e300};
    Window().View().Invalidate();
    Later([&] {
        Click(QPoint(5, 5));
        // Escape is queued from inside the first action, so it comes after the click. If the click
        // yields no point, the request still waits and this ends it; otherwise the test would
        // hang.
        Later([&] { Key(Qt::Key_Escape); });
    });
    std::optional<Vec3> p = User().PickPoint(D(), 0);
    EXPECT_FALSE(p.has_value()) << p->x;
}

TEST(SketchPlane, ThroughTheFirstPointsOffALineOrTheStandardPlaneOfALine)
{
    // For the three points the differences from the first are (10, 0, 0) and (10, 0, 20), whose
    // cross product is (0, -200, 0): the plane faces along y, with a sign that depends on the
    // order. In the second case (1, 1, 0) and (0, 0, 5) give (5, -5, 0), which is (√0.5, -√0.5, 0)
    // at length 1.
    const struct {
        const char* what;
        std::vector<Vec3> points;
        bool made;
        Vec3 normal; // of the plane, up to its sign
    } cases[] = {
        {"three points", {{1, 1, 1}, {11, 1, 1}, {11, 1, 21}}, true, {0, 1, 0}},
        {"the third on the line: the fourth decides",
         {{0, 0, 0}, {1, 1, 0}, {2, 2, 0}, {0, 0, 5}},
         true,
         {std::sqrt(0.5), -std::sqrt(0.5), 0}},
        {"a line along x: the XY plane", {{0, 0, 0}, {5, 0, 0}, {9, 0, 0}}, true, {0, 0, 1}},
        {"a line along z: the XZ plane", {{3, 3, 0}, {3, 3, 8}}, true, {0, 1, 0}},
        {"one point twice", {{2, 2, 2}, {2, 2, 2}}, false, {}},
        {"nothing", {}, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<Mat4> plane = SketchTool::PlaneThrough(c.points);
        ASSERT_EQ(plane.has_value(), c.made);
        if (!plane)
            continue;
        // The third column of the matrix is the plane's normal. Both vectors have length 1, so a
        // product of ±1 means they are parallel, whichever way the plane faces.
        const Vec3 n{plane->m[0][2], plane->m[1][2], plane->m[2][2]};
        EXPECT_NEAR(std::fabs(n.Dot(c.normal)), 1, 1e-12);
        // Every point in the plane comes back where it was.
        const std::vector<PolyVertex> in = SketchTool::InPlane(c.points, *plane);
        for (size_t i = 0; i < in.size(); ++i) {
            const Vec3 back = plane->Apply(Vec2{in[i].x, in[i].y});
            // Plane coordinates can't hold a distance from the plane, so only points within 1e-9
            // of it are expected to come back.
            if (std::fabs((c.points[i] - plane->Apply(Vec2{0, 0})).Dot(n)) < 1e-9) {
                EXPECT_NEAR((back - c.points[i]).Length(), 0, 1e-9) << i;
            }
        }
    }
}

TEST_F(ClickInteractionTest, SketchPolylineTakesTypedAndClickedPointsUntilEscapeAndIsOneUndoStep)
{
    Host& host = Window().GetHost();
    const size_t before = D().Count();
    // One action per pick: each runs in the event loop of its own request.
    std::vector<std::function<void()>> steps = {
        [&] { Window().GetInteraction().EnterPoint("0, 0, 0", nullptr); },
        [&] { Window().GetInteraction().EnterPoint("100, 0, 0", nullptr); },
        [&] { Window().GetInteraction().EnterPoint("100, 0, 80", nullptr); },
        [&] {
            Click(At({-100, 0, 80}));
        },
        [&] { Key(Qt::Key_Escape); },
    };
    // Runs the steps one after another, 20 ms apart. Each pick returns only after the step that
    // answered it, and the delay leaves time for the next pick to begin waiting. The callbacks
    // refer to run and steps in this scope, which outlives DrawPolyline's blocking call.
    std::function<void(size_t)> run = [&](size_t i) {
        if (i < steps.size())
            QTimer::singleShot(20, [&, i] {
                steps[i]();
                run(i + 1);
            });
    };
    run(0);
    const uint32_t handle = Window().Sketch().DrawPolyline();
    ASSERT_NE(handle, 0u);
    const Entity* e = D().Find(handle);
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->type, type::Polyline);
    ASSERT_EQ(e->vertices.size(), 4u);
    const double pixel = 3 * Window().View().Rendered().Projection().PixelSize();
    const Vec3 expected[] = {{0, 0, 0}, {100, 0, 0}, {100, 0, 80}, {-100, 0, 80}};
    // The placement takes the vertices back into space. The three typed points must be exact; the
    // fourth was clicked and gets the pixel tolerance.
    for (size_t i = 0; i < 4; ++i) {
        const Vec3 at = e->placement.Apply(Vec2{e->vertices[i].x, e->vertices[i].y});
        EXPECT_NEAR((at - expected[i]).Length(), 0, i < 3 ? 1e-9 : pixel) << i;
    }
    EXPECT_EQ(host.Journal().UndoName(D()), "Sketch polyline");
    ASSERT_TRUE(host.UndoStep());
    EXPECT_EQ(D().Count(), before);

    // Fewer than two points make nothing.
    Later([&] { Key(Qt::Key_Escape); });
    EXPECT_EQ(Window().Sketch().DrawPolyline(), 0u);
    EXPECT_EQ(D().Count(), before);
}

TEST_F(ClickInteractionTest, APolylinesVerticesAreMovedAndDeletedOneUndoStepEach)
{
    Host& host = Window().GetHost();
    // A vertex is written as h, x, y, so these three are straight and lie at x = -100, 0 and 100
    // with y = 100. The frame maps the plane's y to z in space: vertex (0, 100) is at (0, 0, 100).
    const uint32_t handle = host.GetDrawing().AddPolyline({{0, -100, 100}, {0, 0, 100}, {0, 100, 100}},
                                                          Mat4::Frame({0, 0, 0}, {1, 0, 0}, {0, 0, 1}));
    Window().DrawingChanged();
    Window().View().Rendered();                       // picks look at what was drawn
    const uint64_t serial = D().Find(handle)->serial; // undo gives the entity a new handle
    auto vertices = [&] {
        std::vector<std::pair<double, double>> out;
        for (const PolyVertex& v : D().FindSerial(serial)->vertices)
            out.emplace_back(v.x, v.y);
        return out;
    };
    using Vs = std::vector<std::pair<double, double>>;
    // One action per request, each in the event loop of its own request.
    auto answer = [&](std::vector<std::function<void()>> steps) {
        // Unlike the chain in the test before, this one outlives the function that starts it:
        // answer returns before the first timer fires. The callbacks therefore hold their own copy
        // of the steps and share ownership of run.
        auto run = std::make_shared<std::function<void(size_t)>>();
        *run = [&, steps, run](size_t i) {
            if (i < steps.size())
                QTimer::singleShot(20, [&, steps, run, i] {
                    steps[i]();
                    (*run)(i + 1);
                });
        };
        (*run)(0);
    };
    auto typed = [&](const char* text) {
        return [&, text] { Window().GetInteraction().EnterPoint(text, nullptr); };
    };
    // Halfway between the first two vertices, so the click hits an edge and picks the polyline,
    // not a vertex.
    const auto onPolyline = [&] { Click(At({-50, 0, 100})); };

    // The second answer chooses the vertex closest to it: (1, 0, 99) is nearest to the middle one
    // at (0, 0, 100). The third is the place it moves to, which makes its plane coordinates (0,
    // 130).
    answer({onPolyline, typed("1, 0, 99"), typed("0, 0, 130")});
    ASSERT_TRUE(Window().Sketch().MoveVertex());
    EXPECT_EQ(vertices(), (Vs{{-100, 100}, {0, 130}, {100, 100}}));
    EXPECT_EQ(host.Journal().UndoName(D()), "Move polyline vertex");
    ASSERT_TRUE(host.UndoStep());
    EXPECT_EQ(vertices(), (Vs{{-100, 100}, {0, 100}, {100, 100}}));

    // The point (90, 0, 100) is 10 away from the last vertex and 90 from the middle one, so the
    // last is deleted.
    answer({onPolyline, typed("90, 0, 100")});
    ASSERT_TRUE(Window().Sketch().DeleteVertex());
    EXPECT_EQ(vertices(), (Vs{{-100, 100}, {0, 100}}));
    EXPECT_EQ(host.Journal().UndoName(D()), "Delete polyline vertex");
    answer({onPolyline, typed("0, 0, 100")});
    EXPECT_FALSE(Window().Sketch().DeleteVertex()) << "two vertices stay";
    EXPECT_EQ(vertices().size(), 2u);

    answer({[&] { Key(Qt::Key_Escape); }});
    EXPECT_FALSE(Window().Sketch().MoveVertex()) << "cancelled";
}

TEST(SketchArcs, EachArcLeavesAlongTheWayThePathArrived)
{
    // Written as h, x, y, the path runs through (0, 0), (100, 0), (100, 100), (0, 160) and (-40,
    // 20). The first segment fixes the direction in which the first arc must leave.
    std::vector<PolyVertex> v = {{0, 0, 0}, {0, 100, 0}, {0, 100, 100}, {0, 0, 160}, {0, -40, 20}};
    SketchTool::MakeTangentArcs(v);
    EXPECT_EQ(v[0].h, 0);
    EXPECT_EQ(v[1].h, 0) << "the first segment is straight";
    Vec2 arriving{v[1].x - v[0].x, v[1].y - v[0].y};
    for (size_t i = 2; i < v.size(); ++i) {
        SCOPED_TRACE(i);
        const Vec2 a{v[i - 1].x, v[i - 1].y}, b{v[i].x, v[i].y};
        const double cx = b.x - a.x, cy = b.y - a.y, chord = std::hypot(cx, cy);
        // For the first arc the path arrives along +x at (100, 0) and goes on to (100, 100). The
        // chord is square to that direction, so the arc is a half circle about (100, 50) and h is
        // 50, with its middle at (150, 50).
        ASSERT_GT(std::fabs(v[i].h), 1e-6) << "an arc";
        // The arc's middle: the chord's, moved by h to its right.
        const Vec2 p{(a.x + b.x) / 2 + cy / chord * v[i].h, (a.y + b.y) / 2 - cx / chord * v[i].h};
        // The circle through a, p and b.
        const double d = 2 * (a.x * (p.y - b.y) + p.x * (b.y - a.y) + b.x * (a.y - p.y));
        const double a2 = a.x * a.x + a.y * a.y, p2 = p.x * p.x + p.y * p.y, b2 = b.x * b.x + b.y * b.y;
        // The centre of the circle through three points, from their coordinates and squared
        // distances to the origin. Working it out from h alone checks the stored value without
        // using the tool's own construction.
        const Vec2 o{(a2 * (p.y - b.y) + p2 * (b.y - a.y) + b2 * (a.y - p.y)) / d,
                     (a2 * (b.x - p.x) + p2 * (a.x - b.x) + b2 * (p.x - a.x)) / d};
        const Vec2 ra{a.x - o.x, a.y - o.y}, rb{b.x - o.x, b.y - o.y};
        // Tangent at its start: along the way the path arrived, and bending to the side it turns.
        EXPECT_NEAR((ra.x * arriving.x + ra.y * arriving.y) / std::hypot(ra.x, ra.y) /
                        std::hypot(arriving.x, arriving.y),
                    0, 1e-9);
        // A radius square to the direction fits an arc leaving backwards too; the positive product
        // towards the arc's middle rules that out.
        EXPECT_GT((p.x - a.x) * arriving.x + (p.y - a.y) * arriving.y, 0) << "leaves forwards";
        // It arrives at b perpendicular to the radius there, heading on along the chord.
        Vec2 t{-rb.y, rb.x};
        if (t.x * cx + t.y * cy < 0)
            t = {-t.x, -t.y};
        // Carried into the next round, so each arc is checked against the end of the one before
        // it.
        arriving = t;
    }

    // From (100, 0) the path turns back to (50, 0) on the same line. No circle can touch that line
    // at one point and cross it at another, so the segment stays straight.
    std::vector<PolyVertex> back = {{0, 0, 0}, {0, 100, 0}, {0, 50, 0}};
    SketchTool::MakeTangentArcs(back);
    EXPECT_EQ(back[2].h, 0) << "straight back: no arc";
}

TEST_F(ClickInteractionTest, SketchPolylineWithArcsMakesTangentArcs)
{
    std::vector<std::function<void()>> steps = {
        [&] { Window().GetInteraction().EnterPoint("0, 0, 0", nullptr); },
        [&] { Window().GetInteraction().EnterPoint("100, 0, 0", nullptr); },
        [&] { Window().GetInteraction().EnterPoint("100, 0, 80", nullptr); },
        [&] { Key(Qt::Key_Escape); },
    };
    // The steps are chained as for the straight polyline: one answer for each pick, with Escape
    // ending the drawing and keeping the three points.
    std::function<void(size_t)> run = [&](size_t i) {
        if (i < steps.size())
            QTimer::singleShot(20, [&, i] {
                steps[i]();
                run(i + 1);
            });
    };
    run(0);
    const uint32_t handle = Window().Sketch().DrawPolyline(true);
    ASSERT_NE(handle, 0u);
    const Entity* e = D().Find(handle);
    ASSERT_EQ(e->vertices.size(), 3u);
    EXPECT_EQ(e->vertices[1].h, 0);
    // Arriving along x at (100, 0, 0), the arc to (100, 0, 80) is a half circle of diameter 80: its
    // height is the radius.
    EXPECT_NEAR(std::fabs(e->vertices[2].h), 40, 1e-9);
}
