// Selecting in the desktop host's view with synthesised input: boxes from either side, Ctrl+A,
// entities stacked behind each other, preselection, snaps and the typed point.
#include "AppTestSupport.h"

#include "host/app/ViewOverlay.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>

using namespace ostrana;
using apptest::AppTest;

namespace {

class SelectionTest : public AppTest {
protected:
    void SetUp() override
    {
        Drawing& d = Window().GetHost().GetDrawing();
        m_a = d.AddBody(MakeBox(100, 100, 100), Mat4::Translation({-250, -50, -50}));
        m_b = d.AddBody(MakeBox(100, 100, 100), Mat4::Translation({-50, -50, -50}));
        // Behind b, seen through nothing but b.
        m_c = d.AddBody(MakeBox(80, 100, 100), Mat4::Translation({-40, 100, -50}));
        // On b's front face (y = -50): x from -20 to 20 at z = 20.
        m_line = d.AddLine({-20, 20}, {20, 20}, Mat4::Frame({0, -50, 0}, {1, 0, 0}, {0, 0, 1}));
        m_arc = d.AddArc({200, 0, 30, 0, 3.14159265358979}, Mat4::Frame({0, -50, 0}, {1, 0, 0}, {0, 0, 1}));
        LookFromFront(-300, 300, -150, 150);
    }
    void Later(std::function<void()> actions) { QTimer::singleShot(0, std::move(actions)); }
    void Send(QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons held,
              Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QMouseEvent e(type, p, Window().View().mapToGlobal(p), button, held, mods);
        QApplication::sendEvent(&Window().View(), &e);
    }
    // A left drag in five moves; checks the box the overlay shows on the way.
    void Drag(QPoint from, QPoint to, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        Send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton, mods);
        for (int i = 1; i <= 5; ++i)
            Send(QEvent::MouseMove, from + (to - from) * i / 5, Qt::NoButton, Qt::LeftButton, mods);
        m_boxSeen = Window().GetInteraction().Overlay().Box().has_value();
        m_boxDashed = Window().GetInteraction().Overlay().BoxDashed();
        Send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton, mods);
    }
    void Move(QPoint p) { Send(QEvent::MouseMove, p, Qt::NoButton, Qt::NoButton); }
    void Click(QPoint p) { QTest::mouseClick(&Window().View(), Qt::LeftButton, {}, p); }
    void Key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::keyClick(&Window().View(), static_cast<Qt::Key>(k), mods);
    }
    ViewInteraction& User() { return Window().GetInteraction(); }
    Drawing& D() { return Window().GetHost().GetDrawing(); }
    static std::vector<uint32_t> Sorted(std::vector<uint32_t> v)
    {
        std::sort(v.begin(), v.end());
        return v;
    }

    uint32_t m_a = 0, m_b = 0, m_c = 0, m_line = 0, m_arc = 0;
    bool m_boxSeen = false, m_boxDashed = false;
    const TypeMask m_all{};
    const TypeMask m_bodies{1u << type::Body, 0};
};

} // namespace

TEST_F(SelectionTest, ABoxFromTheLeftSelectsWhatItEnclosesFromTheRightWhatItTouches)
{
    // From beside a (on the background) to the middle of b: all of a, half of b, c and the line.
    const QPoint west = At({-280, -60, 80}), middle = At({10, -60, -80});
    // A box wholly inside b's front face: it holds no corner of anything.
    const QPoint faceLow = At({-40, -60, -40}), faceHigh = At({-30, -60, -30});
    struct Case {
        const char* what;
        QPoint from, to;
        TypeMask mask;
        std::vector<uint32_t> expected;
        bool dashed;
    };
    const Case cases[] = {
        {"left to right encloses", west, middle, m_all, {m_a}, false},
        {"right to left touches, hidden ones behind included",
         QPoint(middle.x(), west.y()),
         QPoint(west.x(), middle.y()),
         m_all,
         {m_a, m_b, m_c, m_line},
         true},
        {"the mask keeps the line out",
         QPoint(middle.x(), west.y()),
         QPoint(west.x(), middle.y()),
         m_bodies,
         {m_a, m_b, m_c},
         true},
    };
    for (const Case& c : cases) {
        Later([&] {
            Drag(c.from, c.to);
            Key(Qt::Key_Return);
        });
        std::vector<uint32_t> chosen = User().SelectEntities(D(), c.mask);
        EXPECT_EQ(Sorted(chosen), Sorted(c.expected)) << c.what;
        EXPECT_TRUE(m_boxSeen) << c.what;
        EXPECT_EQ(m_boxDashed, c.dashed) << c.what;
    }
    // A box wholly inside a face holds no corner of anything, yet it touches the face's body and
    // what lies behind it (a drag there would start on b and turn the camera: the query is asked).
    QRectF inFace = QRectF(QPointF(faceHigh), QPointF(faceLow)).normalized();
    EXPECT_EQ(Sorted(User().Queries().EntitiesInRect(inFace, true)), Sorted({m_b, m_c}));
    EXPECT_TRUE(User().Queries().EntitiesInRect(inFace, false).empty());
}

TEST_F(SelectionTest, CtrlASelectsEveryAdmittedVisibleEntityAndShiftAddsABox)
{
    D().Find(m_c)->visible = false;
    Later([&] {
        Key(Qt::Key_A, Qt::ControlModifier);
        Key(Qt::Key_Return);
    });
    EXPECT_EQ(Sorted(User().SelectEntities(D(), m_bodies)), Sorted({m_a, m_b}))
        << "c is hidden, the line not a body";

    // A box with Ctrl toggles what it holds against what was clicked before.
    const QPoint west = At({-280, -60, 80}), middle = At({10, -60, -80});
    Later([&] {
        Click(At({0, -50, 0}));
        Drag(QPoint(middle.x(), west.y()), QPoint(west.x(), middle.y()), Qt::ControlModifier);
        Key(Qt::Key_Return);
    });
    EXPECT_EQ(Sorted(User().SelectEntities(D(), m_bodies)), Sorted({m_a})) << "b toggled out, a in";
}

TEST_F(SelectionTest, StackedEntitiesComeNearestFirstAndASecondClickOrTabTakesTheNext)
{
    const QPoint onLine = At({0, -50, 20});
    EXPECT_EQ(User().Queries().EntitiesAt(QPointF(onLine) + QPointF(0.5, 0.5), 4),
              (std::vector<uint32_t>{m_line, m_b, m_c}));

    // Clicks at one place walk down the stack and round again.
    std::vector<uint32_t> picked;
    Later([&] {
        for (int i = 0; i < 4; ++i) {
            Click(onLine);
            picked.push_back(*User().CurrentSelection().begin());
            EXPECT_EQ(User().CurrentSelection().size(), 1u);
        }
        Key(Qt::Key_Return);
    });
    User().SelectEntities(D(), m_all);
    EXPECT_EQ(picked, (std::vector<uint32_t>{m_line, m_b, m_c, m_line}));

    // An entity pick: the resting cursor preselects, Tab goes one deeper, the click takes it.
    uint32_t preselected = 0;
    Later([&] {
        Move(onLine);
        preselected = User().Preselected();
        Key(Qt::Key_Tab);
        Click(onLine);
    });
    EXPECT_EQ(User().PickEntity(D(), m_bodies), m_c);
    EXPECT_EQ(preselected, m_b) << "the line is no body: b is nearest";
}

TEST_F(SelectionTest, PointPicksSnapToCentresVerticesAndFaceCentresAndTakeTypedCoordinates)
{
    const double pixel = PickQueries::ProjectionOf(Window().GetHost(), 640, 480).PixelSize();
    struct Case {
        const char* what;
        Vec3 aim;     // where the cursor is
        Vec3 snapped; // where the point lands
        QString name;
    };
    const Case cases[] = {
        {"the arc's centre", {200 + 4 * pixel, -50, 3 * pixel}, {200, -50, 0}, "centre"},
        {"a's corner", {-250 + 3 * pixel, -50, 50 - 2 * pixel}, {-250, -50, 50}, "vertex"},
        {"the middle of a's top edge", {-200 + 2 * pixel, -50, 50 - 3 * pixel}, {-200, -50, 50}, "midpoint"},
        {"a's front face centre", {-200 + 5 * pixel, -50, 4 * pixel}, {-200, -50, 0}, "face centre"},
    };
    for (const Case& c : cases) {
        QString shown;
        Later([&] {
            Move(At(c.aim));
            shown = User().Overlay().SnapLabel();
            Click(At(c.aim));
        });
        std::optional<Vec3> p = User().PickPoint(D(), 0);
        ASSERT_TRUE(p) << c.what;
        EXPECT_NEAR((*p - c.snapped).Length(), 0, 1e-9) << c.what;
        EXPECT_EQ(shown, c.name) << c.what;
    }

    // Typed: absolute, then relative to the last point; nonsense is refused with a reason.
    QString error;
    bool refused = false;
    Later([&] {
        refused = !User().EnterPoint("1, two, 3", &error);
        User().EnterPoint(" 10, 20 ,30", nullptr);
    });
    EXPECT_NEAR((*User().PickPoint(D(), 0) - Vec3{10, 20, 30}).Length(), 0, 1e-12);
    EXPECT_TRUE(refused);
    EXPECT_TRUE(error.contains("two")) << error.toStdString();
    Later([&] { User().EnterPoint("@1 -2 0.5", nullptr); });
    EXPECT_NEAR((*User().PickPoint(D(), 1) - Vec3{11, 18, 30.5}).Length(), 0, 1e-12);
    EXPECT_FALSE(User().EnterPoint("1, 2, 3", &error)) << "no pick waits";
}

TEST_F(SelectionTest, ATextIsPickedOnItsWholeBoxAndACurveWithinAFewPixels)
{
    uint32_t text = D().AddFlat(type::Text, {{100, 100}}, Mat4::Frame({0, -50, 0}, {1, 0, 0}, {0, 0, 1}),
                                "A label long enough");
    const QPoint at = At({100, -50, 100});
    const PickQueries q = User().Queries();
    auto first = [&](QPoint p) {
        std::vector<uint32_t> hits =
            q.EntitiesAt(QPointF(p) + QPointF(0.5, 0.5), ViewInteraction::PickRadius);
        return hits.empty() ? 0u : hits.front();
    };
    EXPECT_EQ(first(at + QPoint(60, -5)), text) << "over the words, far from the insertion point";
    EXPECT_EQ(first(at + QPoint(60, -40)), 0u) << "above the words";
    // The line on b: three pixels off it still picks it, ten do not (b's face is there instead).
    const QPoint line = At({10, -50, 20});
    EXPECT_EQ(first(line + QPoint(0, 3)), m_line);
    EXPECT_EQ(first(line + QPoint(0, 10)), m_b);
}

TEST_F(SelectionTest, ARightDragTurnsTheCameraAndARightClickFinishes)
{
    const Camera before = D().GetCamera();
    const QPoint from(20, 20), to(90, 60);
    Later([&] {
        Click(At({-200, -50, 0}));
        Send(QEvent::MouseButtonPress, from, Qt::RightButton, Qt::RightButton);
        for (int i = 1; i <= 5; ++i)
            Send(QEvent::MouseMove, from + (to - from) * i / 5, Qt::NoButton, Qt::RightButton);
        Send(QEvent::MouseButtonRelease, to, Qt::RightButton, Qt::NoButton);
        EXPECT_TRUE(User().Waiting()) << "a right drag is no right click";
        QTest::mouseClick(&Window().View(), Qt::RightButton, {}, to);
    });
    EXPECT_EQ(User().SelectEntities(D(), m_all), std::vector<uint32_t>{m_a});
    EXPECT_GT((D().GetCamera().eye - before.eye).Length(), 1.0);
}
