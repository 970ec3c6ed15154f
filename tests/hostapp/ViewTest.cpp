// The view shows what the drawing holds: every entity, hidden ones not, highlight sets in their
// colours; a file that is not a drawing changes nothing; looking around is not a change.
#include "AppTestSupport.h"

#include "host/app/HostApplication.h"
#include "host/core/gate/Blocks.h"
#include "host/core/gate/Gate.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <QWheelEvent>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>

using namespace ostrana;
using apptest::AppTest;
using apptest::PixelAt;

namespace {

class ViewTest : public AppTest {};

// The block is raw bytes: callers write the fields at fixed offsets with Put16 and Put32, and pass
// variables of their own by address, so these must live until the call returns.
uint32_t CallGate(Host& host, uint32_t code, void* block)
{
    return host.GetGate().Call(code, block);
}

// A module that only answers: it keeps the notifications it gets.
std::vector<std::pair<uint32_t, uint32_t>> g_notifications;

// The host takes a plain function pointer, which cannot capture anything, so the notes go into a
// global that a test has to clear itself. The data is read for code 5 alone; the other codes get
// fixed answers, and unknown ones -1.
int32_t RecordingEntry(int32_t code, uint32_t* data)
{
    switch (code) {
    case 3:
        return 1;
    case 2:
        return 8;
    case 8:
        return 2;
    case 5:
        g_notifications.emplace_back(data[0], data[1]);
        return 0;
    default:
        return -1;
    }
}

} // namespace

TEST_F(ViewTest, OpensTheSampleAndDrawsEveryEntityButTheHiddenOnes)
{
    HostWindow& w = Window();
    std::string error;
    ASSERT_TRUE(w.OpenFile(Sample(), &error)) << error;
    Drawing& d = w.GetHost().GetDrawing();
    ASSERT_GT(d.Count(), 20u);
    size_t drawable = 0;
    // Embedded files are entities of the drawing too, but have no picture, so they are left out of
    // the expected number.
    for (const auto& [serial, e] : d.Entities())
        drawable += e.type != type::EmbeddedFile;
    EXPECT_EQ(w.View().Rendered().LastStats().entities, static_cast<int>(drawable));
    EXPECT_GT(w.View().Rendered().LastStats().triangles, 100);

    // The file is fitted into the view: the drawing's extent shows, with background at the corners.
    const QImage& image = w.View().Rendered().Image();
    QColor corner = image.pixelColor(0, 0);
    int differing = 0;
    // Each sample is compared with the left edge of its own row, so a background that changes from
    // top to bottom does not count as drawing. One pixel in 16 is sampled, hence the division by
    // 16 below before taking a tenth.
    for (int y = 0; y < image.height(); y += 4)
        for (int x = 0; x < image.width(); x += 4)
            differing += image.pixelColor(x, y) != image.pixelColor(0, y);
    EXPECT_GT(differing, image.width() * image.height() / 16 / 10) << "the drawing fills a tenth of the view";
    EXPECT_EQ(image.pixelColor(image.width() - 1, 0).rgb(), corner.rgb());

    // A hidden body is not drawn, and no pixel answers for it.
    uint32_t body = 0;
    // Zero stands for no body found yet, so the first one is kept.
    for (const auto& [serial, e] : d.Entities())
        if (e.type == type::Body && !body)
            body = e.handle;
    // The flag is set directly on the entity, past the view, so the view has to be told to draw
    // again.
    d.Find(body)->visible = false;
    w.View().Invalidate();
    const Renderer& r = w.View().Rendered();
    EXPECT_EQ(r.LastStats().entities, static_cast<int>(drawable) - 1);
    for (int y = 0; y < r.Image().height(); y += 2)
        for (int x = 0; x < r.Image().width(); x += 2)
            ASSERT_NE(r.EntityAt(x, y), body) << x << "," << y;
}

// Moving the camera draws light frames: no mesh edges on shaded bodies until the camera rests, at
// the end of a drag or a moment after the last turn of the wheel. Pictures keep their edges.
TEST_F(ViewTest, AMovingCameraIsDrawnWithoutMeshEdgesAndTheRestingOneWithThem)
{
    HostWindow& w = Window();
    std::string error;
    ASSERT_TRUE(w.OpenFile(Sample(), &error)) << error;
    DrawingView& view = w.View();
    const QPoint centre(view.width() / 2, view.height() / 2);
    // Events are sent, not posted, so the view has handled them when this returns. A move names no
    // button of its own; the one being dragged is in the held buttons.
    auto send = [&](QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent e(type, p, view.mapToGlobal(p), button, held, Qt::NoModifier);
        QApplication::sendEvent(&view, &e);
    };
    auto edges = [&] { return view.Rendered().LastStats().edges; };
    struct Case {
        DisplayMode mode;
        bool atRest, moving; // whether the frames have mesh edges
    };
    // Plain shading has no edges at any time, so the middle mode is the one in which moving makes
    // the difference.
    const Case cases[] = {
        {DisplayMode::Shaded, false, false},
        {DisplayMode::ShadedWithEdges, true, false},
        {DisplayMode::Wireframe, true, true}, // the edges are all that shows of a body
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        view.SetDisplayMode(c.mode);
        EXPECT_EQ(edges() > 0, c.atRest);
        for (Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton}) { // orbit, pan
            SCOPED_TRACE(button == Qt::RightButton ? "orbit" : "pan");
            // This is a copy, since the drawing hands out its camera by reference and the drag
            // changes it in place.
            const Camera before = w.GetHost().GetDrawing().GetCamera();
            send(QEvent::MouseButtonPress, centre, button, button);
            for (int i = 1; i <= 3; ++i) {
                send(QEvent::MouseMove, centre + QPoint(8 * i, 3 * i), Qt::NoButton, button);
                EXPECT_EQ(edges() > 0, c.moving) << "step " << i;
            }
            // Shows that the drag reached the camera; without this, the edge counts in modes that
            // do not change would prove nothing.
            EXPECT_GT((w.GetHost().GetDrawing().GetCamera().eye - before.eye).Length(), 0);
            // A picture made meanwhile is the full one.
            ASSERT_FALSE(view.RenderToImage(QSize(200, 150), false).isNull());
            EXPECT_EQ(view.Rendered().LastStats().edges > 0, c.atRest) << "picture";
            send(QEvent::MouseButtonRelease, centre + QPoint(24, 9), button, Qt::NoButton);
            EXPECT_EQ(edges() > 0, c.atRest) << "released";
        }
        // The wheel has no end: the camera rests when it has not moved for a moment.
        QWheelEvent wheel(QPointF(centre), QPointF(view.mapToGlobal(centre)), QPoint(), QPoint(0, 120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        // The event is one notch of 120 without a scroll phase, so nothing in it tells the view
        // that turning has ended.
        QApplication::sendEvent(&view, &wheel);
        EXPECT_EQ(edges() > 0, c.moving) << "zoomed";
        QElapsedTimer waited;
        waited.start();
        // The rest is noticed through the event loop, so events must run while waiting. The limit
        // of twenty rest times turns a camera that never rests into a failed check below instead
        // of an endless loop.
        while (view.Rendered().CameraMoving() && waited.elapsed() < 20 * DrawingView::RestMs)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_EQ(edges() > 0, c.atRest) << "rested after the zoom";
    }
}

TEST_F(ViewTest, AFileThatIsNotADrawingIsRefusedAndChangesNothing)
{
    HostWindow& w = Window();
    std::string error;
    ASSERT_TRUE(w.OpenFile(Sample(), &error)) << error;
    size_t count = w.GetHost().GetDrawing().Count();
    std::string name = w.GetHost().GetDrawing().FileName();
    // Three ways to be wrong: text that is not JSON, a proper header with nothing after it, and an
    // empty file.
    for (const char* content : {"not a drawing", "{\"format\": \"ostrana-drawing\", \"version\": 1}", ""}) {
        // The stream is a temporary, so the file is written and closed at the end of this
        // statement, before it is opened below.
        std::ofstream(File("bad.prt")) << content;
        // Cleared so that each refusal has to give a message of its own; one left from the round
        // before would pass the check.
        error.clear();
        EXPECT_FALSE(w.OpenFile(File("bad.prt"), &error)) << content;
        EXPECT_FALSE(error.empty()) << content;
        EXPECT_EQ(w.GetHost().GetDrawing().Count(), count);
        EXPECT_EQ(w.GetHost().GetDrawing().FileName(), name);
    }
    EXPECT_FALSE(w.OpenFile(File("missing.prt"), &error));
    EXPECT_EQ(w.GetHost().GetDrawing().Count(), count);
}

TEST_F(ViewTest, MarksTintTheShadingAndRimTheBodyInTheirColours)
{
    HostWindow& w = Window();
    Host& host = w.GetHost();
    // The box spans -50 to 50 on each axis, so the origin is its centre and the points used below
    // are the centres of its front and top faces.
    uint32_t box = host.GetDrawing().AddBody(MakeBox(100, 100, 100), Mat4::Translation({-50, -50, -50}), 7);
    Camera& camera = host.GetDrawing().GetCamera();
    camera.target = {0, 0, 0};
    // From the left, the front and above, so that both the front face (y = -50) and the top face
    // (z = 50) are seen.
    camera.eye = Vec3{-1, -2, 1.5}.Normalised() * 2000;
    camera.up = {0, 0, 1};
    camera.projection = 0;
    camera.height = 400;
    // The camera was changed through a reference, which the view does not notice by itself.
    w.View().Invalidate();
    // Two faces the light meets differently, and a row through the box to find its rim on.
    const QPoint front = At({0, -50, 0}), top = At({0, 0, 50});
    // Taken before any mark is set: the later checks measure tint and recovery against these two
    // colours.
    const QColor plainFront = PixelAt(w.View(), front), plainTop = PixelAt(w.View(), top);
    ASSERT_LT(std::abs(plainFront.red() - plainFront.blue()), 8) << "white body, shaded grey";
    // A precondition of the test: if both faces looked alike unmarked, the check that shading
    // shows through a mark would have nothing to find.
    ASSERT_GT(std::abs(plainFront.lightness() - plainTop.lightness()), 10) << "the faces are lit differently";
    // Walks the front point's row from the left and returns the first pixel that answers for the
    // box, which is on its outline. If the box is not met, the colour is invalid and reads as
    // black, which matches none of the marks in the primary colours.
    auto rim = [&] {
        for (int x = 0; x < w.View().width(); ++x)
            if (w.View().EntityAt(QPoint(x, front.y()), 0) == box)
                return PixelAt(w.View(), QPoint(x, front.y()));
        return QColor();
    };
    auto distance = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
    };

    uint32_t set = 0;
    // The first field of each block is the address of the set's handle, which the create call
    // fills in and the later calls read. Adding puts the body's handle at offset 4; showing puts a
    // colour word there and an on/off word at offset 6.
    uint8_t create[4], add[8], show[8];
    Put32(create, 0, AddressField(&set));
    CallGate(host, op::CreateHighlightSet, create);
    Put32(add, 0, AddressField(&set));
    Put32(add, 4, box);
    CallGate(host, op::AddToHighlightSet, add);
    auto highlight = [&](uint8_t colour) {
        Put32(show, 0, AddressField(&set));
        // The colour number goes in the upper byte of the word: 3 becomes 0x0300. Zero also turns
        // the set off through the next word.
        Put16(show, 4, static_cast<uint16_t>(colour << 8));
        Put16(show, 6, colour ? 1 : 0);
        CallGate(host, op::ShowHighlightSet, show);
    };
    struct Case {
        const char* what;
        std::function<void()> mark, unmark;
        uint32_t rgb;
        // The selection colours are left at -1, as they need not have one leading channel.
        int dominant; // 0 red, 1 green, 2 blue; -1 none to check
    };
    const Case cases[] = {
        {"red set", [&] { highlight(1); }, [&] { highlight(0); }, 0xFF0000, 0},
        {"green set", [&] { highlight(3); }, [&] { highlight(0); }, 0x00FF00, 1},
        {"blue set", [&] { highlight(5); }, [&] { highlight(0); }, 0x0000FF, 2},
        {"selection", [&] { w.View().SetSelection({box}); }, [&] { w.View().SetSelection({}); },
         Renderer::SelectionColour, -1},
        {"preselection", [&] { w.View().SetPreselection(box); }, [&] { w.View().SetPreselection(0); },
         Renderer::PreselectionColour, -1},
    };
    // A case marks, samples and unmarks. It must leave the box plain, or the next case would see
    // two marks at once.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.mark();
        const QColor mark = QColor::fromRgb(c.rgb);
        const QColor tintedFront = PixelAt(w.View(), front), tintedTop = PixelAt(w.View(), top);
        EXPECT_EQ(rim().rgb(), mark.rgb()) << "the rim is drawn in the mark's own colour";
        // Both bounds are needed: the colour must move nearer to the mark, yet not reach it, or
        // the face would be a flat fill that hides its shading.
        EXPECT_LT(distance(tintedFront, mark), distance(plainFront, mark)) << "tinted towards the mark";
        EXPECT_NE(tintedFront.rgb(), mark.rgb()) << "not a flat fill";
        EXPECT_GT(std::abs(tintedFront.lightness() - tintedTop.lightness()), 5)
            << "the shading shows through";
        if (c.dominant >= 0) {
            int channel[3] = {tintedFront.red(), tintedFront.green(), tintedFront.blue()};
            for (int k = 0; k < 3; ++k) {
                if (k != c.dominant) {
                    // The gap of 60 is far above the difference of under 8 between red and blue
                    // that the unmarked face was allowed.
                    EXPECT_GT(channel[c.dominant], channel[k] + 60) << k;
                }
            }
        }
        c.unmark();
        EXPECT_EQ(PixelAt(w.View(), front), plainFront) << "unmarked: the body's own colour again";
        EXPECT_NE(rim().rgb(), mark.rgb());
    }
}

TEST_F(ViewTest, ModifiedMeansTheDrawingChangedNotTheCamera)
{
    HostWindow& w = Window();
    std::string error;
    ASSERT_TRUE(w.OpenFile(Sample(), &error)) << error;
    EXPECT_FALSE(w.IsModified());
    // The camera is part of the drawing and is saved with it, yet turning it must not bring up a
    // question about saving.
    OrbitCamera(w.GetHost().GetDrawing().GetCamera(), 0.4, 0.2);
    EXPECT_FALSE(w.IsModified());
    // The entity is changed in place through the const access, with no call that could report it.
    // The change has to be found in the drawing's own content.
    Entity& e = const_cast<Entity&>(w.GetHost().GetDrawing().Entities().begin()->second);
    // Multiplying from the left shifts the body by 1 along the world's x axis, whatever its own
    // rotation. Element [0][3] holds the x of the shift and is kept to compare after saving and
    // reopening.
    e.placement = Mat4::Translation({1, 0, 0}) * e.placement;
    const double moved = e.placement.m[0][3];
    EXPECT_TRUE(w.IsModified());
    ASSERT_TRUE(w.SaveFile(File("saved.prt"), &error)) << error;
    // Saving makes the present state the one to compare with, so the same change no longer counts.
    EXPECT_FALSE(w.IsModified());
    ASSERT_TRUE(w.OpenFile(File("saved.prt"), &error)) << error;
    EXPECT_FALSE(w.IsModified());
    EXPECT_DOUBLE_EQ(w.GetHost().GetDrawing().Entities().begin()->second.placement.m[0][3], moved);
}

TEST_F(ViewTest, AWorkViewShowsThePictureOfTheMomentItWasMade)
{
    HostWindow& w = Window();
    Drawing& d = w.GetHost().GetDrawing();
    uint32_t box = d.AddBody(MakeBox(100, 100, 100), Mat4::Translation({-200, -50, -50}));
    LookFromFront(-300, 300, -150, 150);
    // The box's front face is centred at x = -150 now and at x = 150 after the move. Both pixels
    // are worked out under this camera, before it is turned, and are reused for both views below.
    const QPoint then = At({-150, -50, 0}), now = At({150, -50, 0});
    // The work view must be made before the box moves; what it shows later is the state at this
    // call.
    d.AddWorkView("Explosion-View-1", d.GetCamera().Record(), {0, 0, 100, 100});
    d.Find(box)->placement = Mat4::Translation({100, -50, -50});
    // The camera moves on too; the work view keeps its own.
    OrbitCamera(d.GetCamera(), 1.2, 0.5);

    w.View().ShowWorkView(d.CurrentLayout().name, "Explosion-View-1");
    EXPECT_EQ(w.View().EntityAt(then), box);
    EXPECT_EQ(w.View().EntityAt(now), 0u);
    // Sets the same view as at the start, since the orbit above moved the model's camera. Without
    // it, the two stored pixels would no longer match the places in the model.
    LookFromFront(-300, 300, -150, 150);
    w.View().ShowModel();
    EXPECT_EQ(w.View().EntityAt(then), 0u);
    EXPECT_EQ(w.View().EntityAt(now), box);
}

TEST_F(ViewTest, FarAwayAndDegenerateGeometryIsDrawnWithoutHarm)
{
    HostWindow& w = Window();
    Drawing& d = w.GetHost().GetDrawing();
    uint32_t near = d.AddBody(MakeBox(100, 100, 100), Mat4::Translation({-50, -50, -50}));
    // Far beyond any pixel, a flat mesh, an arc of absurd sweep, a polyline of one vertex and of gaps.
    d.AddBody(MakeBox(10, 10, 10), Mat4::Translation({1e300, 0, 0}));
    d.AddBody(MakeBox(0, 0, 0), Mat4::Translation({20, 20, 20}));
    d.AddArc({0, 0, 50, 0, 1e300});
    d.AddPolyline({{0, 5, 5}});
    d.AddPolyline({{0, 0, 0}, {std::nan(""), 10, 0}, {std::nan(""), 20, 0}, {1e-9, 30, 0}});
    d.AddLine({1e250, 0}, {-1e250, 0});
    LookFromFront(-200, 200, -200, 200);
    const Renderer& r = w.View().Rendered();
    // The odd entities still count as handled, even where they leave nothing to see.
    EXPECT_EQ(r.LastStats().entities, static_cast<int>(d.Count()));
    // A point on the front face, beside the flat mesh at 20, 20, 20, so the answer must come from
    // the ordinary box.
    EXPECT_EQ(w.View().EntityAt(At({30, -50, 30}), 0), near);
}

TEST_F(ViewTest, QuitAsksOnlyWhenTheDrawingChanged)
{
    struct Case {
        const char* what;
        bool change;
        QMessageBox::StandardButton answer; // NoButton: no question expected
        bool closes, saved;
    };
    const Case cases[] = {
        {"unchanged", false, QMessageBox::NoButton, true, false},
        {"changed, Cancel", true, QMessageBox::Cancel, false, false},
        {"changed, Discard", true, QMessageBox::Discard, true, false},
        {"changed, Save", true, QMessageBox::Save, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy for each case, since the Save case changes the file.
        std::filesystem::copy_file(Sample(), File("quit.prt"),
                                   std::filesystem::copy_options::overwrite_existing);
        // Reads the file anew at each call, as bytes, so that comparing before and after shows
        // whether it was written.
        auto content = [&] {
            std::ifstream in(File("quit.prt"), std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), {});
        };
        const std::string original = content();
        // Each case needs its own window, because closing it is what is tested.
        HostWindow w(Folder());
        w.show();
        std::string error;
        ASSERT_TRUE(w.OpenFile(File("quit.prt"), &error)) << error;
        if (c.change)
            w.GetHost().GetDrawing().AddLine({0, 0}, {10, 10});
        bool asked = false;
        QTimer timer;
        // The question blocks inside close() and runs its own event loop, so the answer has to
        // come from a timer started beforehand. Ticks without an open message box are ignored.
        QObject::connect(&timer, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            timer.stop();
            asked = true;
            // A question that was not expected is cancelled, so the test fails on the check below
            // instead of hanging.
            box->button(c.answer == QMessageBox::NoButton ? QMessageBox::Cancel : c.answer)->click();
        });
        timer.start(5);
        bool closed = w.close();
        EXPECT_EQ(asked, c.answer != QMessageBox::NoButton);
        EXPECT_EQ(closed, c.closes);
        EXPECT_EQ(content() != original, c.saved);
        if (c.saved) {
            // The window that was closed still holds its drawing, which gives the count the saved
            // file must have.
            HostWindow reopened(Folder());
            ASSERT_TRUE(reopened.OpenFile(File("quit.prt"), &error)) << error;
            EXPECT_EQ(reopened.GetHost().GetDrawing().Count(), w.GetHost().GetDrawing().Count());
        }
    }
}

TEST_F(ViewTest, SaveAsAsksBeforeReplacingAFileAlsoWhenTheSuffixIsLeftOut)
{
    struct Case {
        const char* typed;
        QMessageBox::StandardButton answer;
        bool replaced;
    };
    // The first case is the risky one: what is typed does not exist, but the name with the suffix
    // added does, and the question must be about that file.
    const Case cases[] = {
        {"plan", QMessageBox::No, false},
        {"plan.prt", QMessageBox::No, false},
        {"plan", QMessageBox::Yes, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + (c.replaced ? ", Yes" : ", No"));
        const std::string kept = "not a drawing, but the user's own file";
        // Written again for each case, so that a replaced file does not carry over into the next.
        std::ofstream(File("plan.prt"), std::ios::binary) << kept;
        HostWindow w(Folder());
        w.show();
        w.GetHost().GetDrawing().AddLine({0, 0}, {10, 10});
        QAction* saveAs = nullptr;
        // The action is found by its exact menu text, including the ampersand of the shortcut.
        // Changing the label breaks the test at the assertion below.
        for (QAction* menu : w.menuBar()->actions())
            for (QAction* a : menu->menu()->actions())
                if (a->text() == "Save &As...")
                    saveAs = a;
        ASSERT_NE(saveAs, nullptr);
        bool asked = false;
        QTimer timer;
        // One timer serves the whole conversation. It fills in and accepts the file dialog, then
        // answers the question. If a file dialog is up after the answer, as may follow a No, it is
        // rejected, so that trigger() can return.
        QObject::connect(&timer, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                asked = true;
                box->button(c.answer)->click();
            } else if (auto* files = qobject_cast<QFileDialog*>(modal)) {
                if (asked) {
                    QMetaObject::invokeMethod(files, "reject");
                    return;
                }
                files->selectFile(QString::fromStdString(File(c.typed)));
                // Queued, so that this handler returns first. The question that follows runs its
                // own event loop, and the timer has to tick again in it to give the answer.
                QMetaObject::invokeMethod(files, "accept", Qt::QueuedConnection);
            }
        });
        timer.start(5);
        saveAs->trigger();
        timer.stop();
        std::ifstream in(File("plan.prt"), std::ios::binary);
        const std::string now((std::istreambuf_iterator<char>(in)), {});
        EXPECT_TRUE(asked);
        EXPECT_EQ(now != kept, c.replaced);
        // A refused replacement must also leave the drawing without a name, or a later Save would
        // go to the file the user wanted to keep.
        EXPECT_EQ(w.GetHost().GetDrawing().FileName().empty(), !c.replaced);
    }
}

TEST_F(ViewTest, EveryModalDialogOfTheHostDisablesTheModulesWhileItIsOpen)
{
    using Notes = std::vector<std::pair<uint32_t, uint32_t>>;
    struct Case {
        const char* what;
        std::function<void(HostWindow&)> open; // brings up the dialog and returns after it
    };
    auto menu = [](HostWindow& w, const QString& text) {
        for (QAction* m : w.menuBar()->actions())
            for (QAction* a : m->menu()->actions())
                if (a->text() == text)
                    a->trigger();
    };
    const Case cases[] = {
        {"the save question of Close",
         [&](HostWindow& w) {
             // Without a change, Close would have nothing to ask about and no dialog would appear.
             w.GetHost().GetDrawing().AddLine({0, 0}, {10, 10});
             menu(w, "&Close");
         }},
        {"the file dialog of Open", [&](HostWindow& w) { menu(w, "&Open..."); }},
        {"the file dialog of Save As", [&](HostWindow& w) { menu(w, "Save &As..."); }},
        {"the message of a failed save",
         [&](HostWindow& w) {
             // Saving first gives the drawing its file, so that the Save action goes straight to
             // it and fails there rather than asking for a name.
             ASSERT_EQ(w.GetHost().SaveDrawing(File("plan.prt")), SaveResult::Written);
             std::filesystem::remove(File("plan.prt"));
             std::filesystem::create_directory(File("plan.prt")); // now it cannot be replaced
             menu(w, "&Save");
         }},
        {"the palette of a colour request",
         [&](HostWindow& w) {
             // The block carries the addresses of these two variables, so they must outlive the
             // call, which returns after the palette is closed.
             uint32_t index = 9, rgb = 0;
             uint8_t block[8];
             Put32(block, 0, AddressField(&index));
             Put32(block, 4, AddressField(&rgb));
             CallGate(w.GetHost(), op::ChooseColour, block);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes the folder that the failed save leaves under this name, as well as a plain file.
        std::filesystem::remove_all(File("plan.prt"));
        HostWindow w(Folder());
        w.show();
        w.GetHost().ConnectEntry(&RecordingEntry);
        // Cleared after connecting, so that anything sent while connecting does not count.
        g_notifications.clear();
        bool shown = false;
        Notes during;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal)
                return;
            timer.stop();
            shown = true;
            // A copy taken while the dialog is open; the list itself goes on growing when the
            // dialog closes.
            during = g_notifications;
            // Queued, so the dialog closes after this handler has returned to the dialog's event
            // loop.
            QMetaObject::invokeMethod(modal, "reject", Qt::QueuedConnection);
        });
        timer.start(5);
        c.open(w);
        EXPECT_TRUE(shown);
        // Whole lists are compared, so a second or stray notification fails too: {14, 0} must be
        // there while the dialog is open, and {14, 1} must follow exactly once after it.
        EXPECT_EQ(during, (Notes{{14, 0}}));
        EXPECT_EQ(g_notifications, (Notes{{14, 0}, {14, 1}}));
    }
}

TEST_F(ViewTest, AutoZoomFitsWhatCanBeShownAndTheViewRecoversWhenTheOddEntityGoes)
{
    // One entity out where lengths no longer square, or placed nowhere, beside a box at the origin.
    const double nan = std::nan("");
    // The square of 1e300 exceeds the largest double, about 1.8e308, so a length taken from such a
    // position becomes infinite. The last two add opposite signs near that limit and a position
    // that is no number.
    for (Vec3 odd :
         {Vec3{1e300, 1e300, 0}, Vec3{1e308, 0, 0}, Vec3{-1.7e308, -1.7e308, 1e308}, Vec3{nan, 0, 0}}) {
        SCOPED_TRACE(odd.x);
        HostWindow& w = Window();
        Drawing& d = w.GetHost().GetDrawing();
        // The window is the same for all four positions, so the box and the odd entity of the
        // round before must go first.
        d.RemoveAll();
        uint32_t box = d.AddBody(MakeBox(100, 100, 100), Mat4::Translation({-50, -50, -50}));
        uint32_t far = d.AddBody(MakeBox(10, 10, 10), Mat4::Translation(odd));
        // The first fit has the odd entity in the drawing; it is removed at the end of that round,
        // so the second shows that the view recovers.
        for (int fit = 0; fit < 2; ++fit) {
            w.View().FitAll();
            const Camera& c = d.GetCamera();
            // Products are checked rather than single coordinates: a camera at 1e200 has finite
            // coordinates, but lengths worked out from it do not.
            ASSERT_TRUE(std::isfinite(c.eye.Dot(c.eye)) && std::isfinite(c.target.Dot(c.target)) &&
                        std::isfinite(c.height));
            EXPECT_EQ(w.View().EntityAt(At({0, 0, 0}), 0), box);
            // A pixel in the corner, where the box does not answer, so the point has to come from
            // the view plane.
            Vec3 p = w.View().ViewPlanePointAt(QPoint(1, 1));
            EXPECT_TRUE(std::isfinite(p.Dot(p))) << "a point picked beside the box";
            d.Remove(far);
        }
    }
}

TEST_F(ViewTest, AReopenedDrawingIsSeenFromTheCameraItWasSavedWith)
{
    HostWindow& w = Window();
    std::string error;
    ASSERT_TRUE(w.OpenFile(Sample(), &error)) << error;
    // Lets work that waits in the event loop after opening finish first, so that it cannot
    // overwrite the camera set below.
    QApplication::processEvents();
    Camera& c = w.GetHost().GetDrawing().GetCamera();
    c.eye = {10, -400, 55};
    c.target = {10, 0, 55};
    c.height = 123;
    c.projection = 1;
    const std::string path = File("seen.prt");
    ASSERT_TRUE(w.SaveFile(path, &error)) << error;
    // Another drawing in between replaces the camera, so the values checked at the end must come
    // from the saved file.
    ASSERT_TRUE(w.OpenFile(Sample(), &error)) << error;
    QApplication::processEvents();
    ASSERT_TRUE(w.OpenFile(path, &error)) << error;
    // Again lets waiting events run before the check; a late fit of the view would show here.
    QApplication::processEvents();
    const Camera& back = w.GetHost().GetDrawing().GetCamera();
    EXPECT_EQ(back.eye.y, -400);
    EXPECT_EQ(back.target.z, 55);
    EXPECT_EQ(back.height, 123);
    EXPECT_EQ(back.projection, 1u);
}

TEST_F(ViewTest, FitAllFillsTheViewWithAModelOfAnySize)
{
    HostWindow& w = Window();
    Drawing& d = w.GetHost().GetDrawing();
    // From a fiftieth of a unit to two hundred million, a factor of 1e10, so fixed margins or
    // clipping distances would fail at one of the ends.
    for (double edge : {0.02, 0.5, 40.0, 3e5, 2e8}) {
        for (uint32_t projection : {0u, 1u}) {
            SCOPED_TRACE(std::to_string(edge) + (projection ? " perspective" : " parallel"));
            d.RemoveAll();
            // Starts from the default camera, so that the fit of the size before cannot help this
            // one.
            d.GetCamera() = Camera{};
            d.GetCamera().projection = projection;
            // The offset grows with the box, which then spans edge to 2 * edge in x, -edge to 0 in
            // y and 3 * edge to 4 * edge in z. It lies away from the origin at any size.
            d.AddBody(MakeBox(edge, edge, edge), Mat4::Translation({edge, -edge, 3 * edge}));
            w.View().FitAll();
            // The box's corners are on screen, and they span a good part of it.
            int left = 1 << 30, right = -(1 << 30);
            for (int k = 0; k < 8; ++k) {
                // The three bits of k choose the low or high side in x, y and z. For k = 5 the
                // corner is at 2 * edge, -edge, 4 * edge.
                const Vec3 corner{edge * (1 + (k & 1)), edge * ((k & 2 ? 1 : 0) - 1),
                                  edge * (3 + (k & 4 ? 1 : 0))};
                const std::optional<QPoint> at = w.View().ScreenPosition(corner);
                ASSERT_TRUE(at);
                EXPECT_TRUE(w.View().rect().contains(*at)) << at->x() << ", " << at->y();
                left = std::min(left, at->x()), right = std::max(right, at->x());
            }
            // Being on screen is not enough: a model shrunk to a dot would pass that, so the width
            // is checked as well.
            EXPECT_GT(right - left, w.View().width() / 4);
        }
    }
}

TEST_F(ViewTest, AnExceptionFromAnEventHandlerIsReportedAndTheDrawingStays)
{
    // The stand-in for any handler, the host's or a module's, that lets an exception out.
    struct Thrower : QObject {
        bool event(QEvent* e) override
        {
            if (e->type() == QEvent::User)
                throw std::runtime_error("index out of range");
            return QObject::event(e);
        }
    } thrower;
    auto* app = dynamic_cast<HostApplication*>(QCoreApplication::instance());
    ASSERT_NE(app, nullptr);
    HostWindow& w = Window();
    std::string error;
    ASSERT_TRUE(w.OpenFile(Sample(), &error)) << error;
    const size_t count = w.GetHost().GetDrawing().Count();
    std::vector<QString> reported;
    app->SetReporter([&](const QString& text) { reported.push_back(text); });
    // The application is shared with other tests, so errors are counted from here and not from
    // zero.
    const int caught = app->CaughtErrors();
    // An event can be handed over directly or through the queue, and an exception must be held
    // back on both ways.
    for (bool posted : {false, true}) {
        SCOPED_TRACE(posted ? "posted" : "sent");
        QEvent sent(QEvent::User);
        if (posted) {
            // The queue takes ownership of a posted event and deletes it, so this one comes from
            // the heap, while the sent one can live on the stack.
            QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
            EXPECT_NO_THROW(QCoreApplication::processEvents());
        } else {
            // An event whose handler threw counts as not handled, so sending it gives false.
            EXPECT_NO_THROW(EXPECT_FALSE(QCoreApplication::sendEvent(&thrower, &sent)));
        }
    }
    // The reporter refers to a local vector, while the application lives on after the test, so it
    // must be taken out before returning.
    app->SetReporter(nullptr);
    EXPECT_EQ(app->CaughtErrors() - caught, 2);
    ASSERT_EQ(reported.size(), 2u);
    EXPECT_TRUE(reported[0].contains("index out of range")) << reported[0].toStdString();
    EXPECT_EQ(w.GetHost().GetDrawing().Count(), count);
    EXPECT_TRUE(w.isVisible());
}

TEST_F(ViewTest, FileDialogsStartInTheUsersFolderOrTheDrawingsNeverInTheWorkingFolder)
{
    std::filesystem::create_directories(File("docs"));
    std::filesystem::create_directories(File("drawings"));
    std::filesystem::copy_file(Sample(), File("drawings/gear.prt"));
    const QString docs = QString::fromStdString(File("docs")),
                  drawings = QString::fromStdString(File("drawings"));
    struct Case {
        const char* action;
        bool named; // a drawing opened from drawings/
        QString start;
    };
    const Case cases[] = {
        {"&Open...", false, docs},
        {"Save &As...", false, docs},
        {"&Open...", true, drawings},
        {"Save &As...", true, drawings},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.action) + (c.named ? " named" : " untitled"));
        HostWindow w(Folder()); // the working folder is the current directory
        w.SetQuiet(true);
        // The folder differs from both the working folder and the drawing's, so the folder seen in
        // the dialog tells which rule chose it.
        w.SetDocumentFolder(docs);
        w.show();
        std::string error;
        if (c.named) {
            ASSERT_TRUE(w.OpenFile(File("drawings/gear.prt"), &error)) << error;
        }
        QString seen;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!files)
                return;
            timer.stop();
            // The canonical path resolves symbolic links, so a temporary folder reached through a
            // link still compares equal. The expected folder goes through the same step.
            seen = QFileInfo(files->directory().absolutePath()).canonicalFilePath();
            QMetaObject::invokeMethod(files, "reject", Qt::QueuedConnection);
        });
        timer.start(5);
        // Triggering blocks until the dialog is closed, so the timer has to be running already to
        // look at it and reject it.
        for (QAction* menu : w.menuBar()->actions())
            for (QAction* a : menu->menu()->actions())
                if (a->text() == c.action)
                    a->trigger();
        EXPECT_EQ(seen, QFileInfo(c.start).canonicalFilePath());
    }
}
