// The real Splinta.so in the desktop host: its command from the host, its dialog disabled while the
// host shows a modal dialog of its own, its selection answered by clicks in the view, its dialog
// gone when the drawing closes; an imported STEP assembly exploded and kept.
#include "AppTestSupport.h"

#include "host/app/ModuleDriver.h"
#include "host/app/ModulePlacement.h"
#include "host/cad/CadExport.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>

using namespace ostrana;
using apptest::AppTest;

namespace {

const std::string ModulePath = std::string(SPLINTA_LIB_DIR) + "/Splinta.so";
// Passed with "Splinta" to FindByAppData. The tests take the entities that this pair finds as the
// ones the module has marked.
constexpr uint32_t ElementIdTag = 0x006144EC;
// Buttons of the module's main dialog that only these tests press (the host drives control::).
constexpr int AddToAxis = 3004, RemoveData = 3014;

// The module's buttons and the host's dialogs often do not return until the user has answered, so
// a test cannot click first and answer afterwards. It arms a timer, through WhenWaiting or a
// QTimer of its own, and then makes the blocking call. The timer fires in the nested event loop
// and plays the user.
class ModuleInAppTest : public AppTest {
protected:
    // The module is loaded before the drawing is opened, and the quitting test repeats that order
    // for its second window. A failed assertion here is fatal, so the test body does not run
    // without a module or a drawing.
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(Window().LoadModule(ModulePath, &error)) << error;
        ASSERT_TRUE(Window().OpenFile(Sample(), &error)) << error;
        Window().View().Rendered();
    }
    // The module's window: the visible top-level window that is not the host's.
    QWidget* ModuleWindow()
    {
        // Menus are skipped because an open popup is a visible top-level widget too. A host
        // message box or file dialog would match, so call this while none is open. It compares
        // with m_window directly, which lets it work after the quitting test has reset that
        // pointer.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != m_window.get() && w->isWindow() && w->isVisible() && !qobject_cast<QMenu*>(w))
                return w;
        return nullptr;
    }
    // Runs the actions once the host waits for the user (inside whatever the module is doing).
    void WhenWaiting(std::function<void()> actions)
    {
        // Must be called before the click that starts the wait, because that click returns only
        // when the selection is over. The timer belongs to the window, so it goes with the window
        // if the host never waits. Whatever the actions capture by reference has to outlive the
        // blocking call.
        auto* timer = new QTimer(m_window.get());
        QObject::connect(timer, &QTimer::timeout, [this, timer, actions] {
            if (!Window().GetInteraction().Waiting())
                return;
            // Stopped before the actions run: they may enter an event loop again, and a running
            // timer would then start them a second time. The timer is still emitting its signal
            // here, so it is released with deleteLater and not deleted on the spot.
            timer->stop();
            timer->deleteLater();
            actions();
        });
        timer->start(5);
    }
    // The module dialog's push button of this control id.
    QPushButton* Button(int id)
    {
        // ADD_FAILURE marks the test as failed but does not end it, so the null pointer still
        // reaches the caller.
        QPushButton* b = ModuleButton(id, &Window());
        if (!b)
            ADD_FAILURE() << "no button " << id;
        return b;
    }
    // The text must match exactly, with ampersand and dots, as in "&Close" or "Save &As...". Only
    // the direct entries of each menu are searched, not submenus. An action whose text changes at
    // run time is no longer found under its old text.
    QAction* MenuAction(const QString& text)
    {
        for (QAction* menu : Window().menuBar()->actions())
            for (QAction* a : menu->menu()->actions())
                if (a->text() == text)
                    return a;
        return nullptr;
    }
};

} // namespace

TEST_F(ModuleInAppTest, TheCommandOpensTheModulesDialogWhichTheHostsModalDialogsDisable)
{
    QAction* command = MenuAction("Splinta");
    ASSERT_NE(command, nullptr);
    ASSERT_TRUE(command->isEnabled());
    command->trigger();
    QWidget* dialog = ModuleWindow();
    ASSERT_NE(dialog, nullptr) << "entry code 4 shows the module's dialog";
    ASSERT_TRUE(dialog->isEnabled());
    // Starts as true so that the check below also fails if RunModal never calls the function.
    bool enabledDuring = true;
    Window().GetHost().RunModal([&] { enabledDuring = dialog->isEnabled(); });
    EXPECT_FALSE(enabledDuring) << "notification 14 with 0 before the host's dialog";
    EXPECT_TRUE(dialog->isEnabled()) << "and with 1 after it";

    // File > Close: notification 5, and the module's dialog goes without a question.
    QAction* close = MenuAction("&Close");
    ASSERT_NE(close, nullptr);
    close->trigger();
    QApplication::processEvents();
    EXPECT_EQ(ModuleWindow(), nullptr);
    EXPECT_EQ(Window().GetHost().GetDrawing().Count(), 0u);
}

TEST_F(ModuleInAppTest, TheModulesSelectionIsAnsweredByClicksInTheView)
{
    ASSERT_EQ(Window().RunModuleCommand(), 0);
    QWidget* dialog = ModuleWindow();
    ASSERT_NE(dialog, nullptr);
    // The module's controls carry their control id as object name, so "3004" is the same button as
    // AddToAxis.
    auto* add = dialog->findChild<QPushButton*>("3004"); // "Add entities to current axis"
    ASSERT_NE(add, nullptr);

    // A body the user can see: its reference point shows that body.
    DrawingView& view = Window().View();
    uint32_t body = 0;
    uint64_t serial = 0;
    QPoint at;
    // A reference point can lie behind another body. The body is accepted only if EntityAt finds
    // that same body at the point, so the later click at this pixel picks the one whose serial is
    // remembered.
    for (const auto& [key, e] : Window().GetHost().GetDrawing().Entities()) {
        if (e.type != type::Body)
            continue;
        std::optional<QPoint> p = view.ScreenPosition(e.WorldReference());
        if (p && view.EntityAt(*p, 0) == e.handle) {
            body = e.handle;
            serial = e.serial;
            at = *p;
            break;
        }
    }
    ASSERT_NE(body, 0u);
    bool hiddenWhileSelecting = false;
    // Visibility is read first, while the selection is still running. The click picks the body and
    // Return ends the selection, which lets add->click() below return. The flag starts as false,
    // so the test fails if these actions never run.
    WhenWaiting([&] {
        hiddenWhileSelecting = !dialog->isVisible();
        QTest::mouseClick(&view, Qt::LeftButton, {}, at);
        QTest::keyClick(&view, Qt::Key_Return);
    });
    add->click();
    EXPECT_TRUE(hiddenWhileSelecting) << "the module hides its dialog while the user works in the drawing";
    EXPECT_TRUE(dialog->isVisible());
    // The module marked the clicked body with its element ID, and only that body (handles may
    // change on replacement; the serial stays).
    const Drawing& d = Window().GetHost().GetDrawing();
    std::vector<uint64_t> marked;
    for (uint32_t h : d.FindByAppData("Splinta", ElementIdTag))
        marked.push_back(d.Find(h)->serial);
    EXPECT_EQ(marked, std::vector<uint64_t>{serial});
}

TEST_F(ModuleInAppTest, ASessionFromOpenToReopenKeepsTheExplodeData)
{
    // The test works on a copy, so the sample shared with the other tests is not the drawing being
    // edited.
    std::filesystem::copy_file(Sample(), File("session.prt"));
    std::string error;
    ASSERT_TRUE(Window().OpenFile(File("session.prt"), &error)) << error;
    Window().View().Rendered();
    MenuAction("Splinta")->trigger();
    QWidget* dialog = ModuleWindow();
    ASSERT_NE(dialog, nullptr);
    auto button = [&](int id) { return Button(id); };
    DrawingView& view = Window().View();
    uint64_t serial = 0;
    QPoint at;
    // Looks for a body that a click at its own reference point really hits; one covered by another
    // body is passed over.
    for (const auto& [key, e] : Window().GetHost().GetDrawing().Entities()) {
        std::optional<QPoint> p =
            e.type == type::Body ? view.ScreenPosition(e.WorldReference()) : std::nullopt;
        if (p && view.EntityAt(*p, 0) == e.handle) {
            serial = e.serial;
            at = *p;
            break;
        }
    }
    ASSERT_NE(serial, 0u);
    WhenWaiting([&] {
        QTest::mouseClick(&view, Qt::LeftButton, {}, at);
        QTest::keyClick(&view, Qt::Key_Return);
    });
    button(AddToAxis)->click();

    // Play: the view keeps drawing frames while the loop runs, and Stop ends it.
    int framesBefore = view.FramesRendered();
    int framesSeen = 0;
    QTimer stop;
    // Play's click does not return while the loop runs, so Stop has to be pressed from this timer.
    // It waits for two things: the loop is running and at least ten new frames exist. With 40
    // frames before Play, it presses Stop once the count reaches 50.
    QObject::connect(&stop, &QTimer::timeout, [&] {
        if (!Window().GetHost().InDynamicLoop() || view.FramesRendered() < framesBefore + 10)
            return;
        framesSeen = view.FramesRendered() - framesBefore;
        stop.stop();
        button(control::Stop)->click();
    });
    stop.start(5);
    // Set before Play so that the run is bounded even if Stop is never pressed. The stepLimitHits
    // check afterwards shows that the button ended the run and not this limit.
    Window().GetHost().SetDynamicStepLimit(5000);
    button(control::Play)->click();
    EXPECT_GE(framesSeen, 10);
    EXPECT_FALSE(Window().GetHost().InDynamicLoop());
    EXPECT_EQ(Window().GetHost().GetCounters().stepLimitHits, 0);

    button(control::Close)->click();
    QApplication::processEvents();
    EXPECT_EQ(ModuleWindow(), nullptr);
    EXPECT_TRUE(Window().IsModified()) << "the explode data went into the drawing";

    // Save As to a new file through the host's file dialog.
    const std::string saved = File("session-2.prt");
    QTimer answer;
    // The Save As action blocks inside its modal file dialog, so the timer must be running before
    // the trigger. It polls until the dialog is the active modal widget, then answers it once.
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!files)
            return;
        answer.stop();
        files->selectFile(QString::fromStdString(saved));
        // accept is a protected slot of QFileDialog, so it is called by name through the
        // meta-object system.
        QMetaObject::invokeMethod(files, "accept");
    });
    answer.start(5);
    MenuAction("Save &As...")->trigger();
    EXPECT_FALSE(Window().IsModified());
    EXPECT_EQ(Window().GetHost().GetDrawing().FileName(), saved);

    // A second window reads the saved file from scratch. The marks it finds therefore come from
    // the file and not from the first window's memory.
    HostWindow reopened(Folder());
    ASSERT_TRUE(reopened.OpenFile(saved, &error)) << error;
    const Drawing& d = reopened.GetHost().GetDrawing();
    std::vector<uint64_t> marked;
    for (uint32_t h : d.FindByAppData("Splinta", ElementIdTag))
        marked.push_back(d.Find(h)->serial);
    EXPECT_EQ(marked.size(), 1u);
}

TEST_F(ModuleInAppTest, QuittingWithTheModulesDialogOpenClosesItBeforeTheDrawingGoes)
{
    ASSERT_EQ(Window().RunModuleCommand(), 0);
    ASSERT_NE(ModuleWindow(), nullptr);
    EXPECT_TRUE(Window().close());
    // Destroys the host window while the module library has just had its dialog open.
    // ModuleWindow() then compares with a null pointer, so any visible window that is left over,
    // other than a menu, would be reported.
    m_window.reset();
    QApplication::processEvents();
    EXPECT_EQ(ModuleWindow(), nullptr) << "notification 5 ended the dialog";
    // The module forgot the dialog with the drawing: the next window's command makes a fresh one.
    std::string error;
    ASSERT_TRUE(Window().LoadModule(ModulePath, &error)) << error;
    ASSERT_TRUE(Window().OpenFile(Sample(), &error)) << error;
    ASSERT_EQ(Window().RunModuleCommand(), 0);
    QWidget* dialog = ModuleWindow();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isEnabled());
}

TEST_F(ModuleInAppTest, UndoAndRedoOfRemovingTheExplodeDataRestoreTheFileByteForByte)
{
    std::filesystem::copy_file(Sample(), File("undo.prt"));
    std::string error;
    ASSERT_TRUE(Window().OpenFile(File("undo.prt"), &error)) << error;
    Window().View().Rendered();
    auto button = [&](int id) { return Button(id); };
    // Searches again on each call because removing, undoing and redoing take the entity out of the
    // drawing and put it back. Use the result at once; a pointer kept across such a step may no
    // longer be valid.
    auto explodeData = [&]() -> const Entity* {
        for (const auto& [key, e] : Window().GetHost().GetDrawing().Entities())
            if (e.type == type::EmbeddedFile && e.fileName == "$$Splinta$$.splx")
                return &e;
        return nullptr;
    };
    // The pointer is fetched once and kept, because the action's text later names the step to undo
    // and a search for "&Undo" would then fail.
    QAction* undo = MenuAction("&Undo");
    ASSERT_NE(undo, nullptr);

    // Every body onto the axis with Ctrl+A, then Close writes the explode data; saved.
    MenuAction("Splinta")->trigger();
    ASSERT_NE(ModuleWindow(), nullptr);
    EXPECT_FALSE(undo->isEnabled()) << "the module's window is open";
    EXPECT_TRUE(undo->toolTip().contains("module")) << undo->toolTip().toStdString();
    WhenWaiting([&] {
        QTest::keyClick(&Window().View(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(&Window().View(), Qt::Key_Return);
    });
    button(AddToAxis)->click();
    QApplication::processEvents();
    EXPECT_TRUE(Window().isWindowModified()) << "the module marked the bodies while its window stays open";
    button(control::Close)->click();
    QApplication::processEvents();
    ASSERT_EQ(ModuleWindow(), nullptr);
    ASSERT_NE(explodeData(), nullptr);
    ASSERT_TRUE(Window().SaveFile(File("undo.prt"), &error)) << error;
    // A copy, not a reference: the entity that owns these bytes is removed below, and the copy is
    // what both undo checks compare with.
    const std::vector<uint8_t> saved = explodeData()->content;
    ASSERT_FALSE(saved.empty());

    // Remove explode view data: the module asks, the dialog closes, the file is gone.
    MenuAction("Splinta")->trigger();
    QTimer yes;
    // RemoveData's click blocks on the module's question, so this timer has to be started first.
    // It stops itself before pressing Yes, so the box is answered once.
    QObject::connect(&yes, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        yes.stop();
        box->button(QMessageBox::Yes)->click();
    });
    yes.start(5);
    button(RemoveData)->click();
    QApplication::processEvents();
    QApplication::processEvents();
    ASSERT_EQ(ModuleWindow(), nullptr);
    ASSERT_EQ(explodeData(), nullptr);
    EXPECT_TRUE(Window().isWindowModified());

    ASSERT_TRUE(undo->isEnabled());
    EXPECT_EQ(undo->text().remove('&').toStdString(), "Undo Splinta: remove explode data");
    undo->trigger();
    ASSERT_NE(explodeData(), nullptr);
    EXPECT_EQ(explodeData()->content, saved);
    // The content exists twice, in the entity and in a working file on disk, and undo has to
    // restore both. Binary mode keeps the stream from translating line ends, which would spoil the
    // byte comparison.
    std::ifstream working(Window().GetHost().GetDrawing().WorkingPath(*explodeData()), std::ios::binary);
    EXPECT_EQ(std::vector<uint8_t>(std::istreambuf_iterator<char>(working), {}), saved)
        << "the module finds its data again in the working file";
    // The modified mark follows the drawing's state: undoing the one step made since SaveFile
    // clears it, and the redo below sets it again.
    EXPECT_FALSE(Window().isWindowModified()) << "back to the saved drawing";

    // The redo action is looked up by its full text, so this also checks that the text names the
    // undone step.
    QAction* redo = MenuAction("&Redo Splinta: remove explode data");
    ASSERT_NE(redo, nullptr);
    redo->trigger();
    EXPECT_EQ(explodeData(), nullptr);
    EXPECT_TRUE(Window().isWindowModified());
    // Ctrl+Z once more: back again; a new step then empties the redo list.
    QApplication::setActiveWindow(&Window());
    ASSERT_TRUE(undo->isEnabled());
    QTest::keyClick(&Window().View(), Qt::Key_Z, Qt::ControlModifier);
    ASSERT_NE(explodeData(), nullptr);
    EXPECT_EQ(explodeData()->content, saved);
}

TEST_F(ModuleInAppTest, ImportedBodiesExplodeAndTheirExplodeDataSurviveSaveAndReopen)
{
    // A STEP assembly of three bodies, two of them instances of one part.
    {
        Drawing parts;
        // Both pins share this mesh and the same last argument, which makes them two instances of
        // one part; only their translations differ, by 20 in x.
        MeshPtr pin = MakeCylinder(3, 30, 8);
        parts.AddBody(MakeBox(40, 20, 5), {}, 1);
        parts.AddBody(pin, Mat4::Translation({5, 5, 5}), 5);
        parts.AddBody(pin, Mat4::Translation({25, 5, 5}), 5);
        std::string error;
        ASSERT_TRUE(cad::ExportStep(parts, File("rig.step"), &error)) << error;
    }
    std::string error;
    ASSERT_TRUE(Window().OpenFile(File("rig.step"), &error)) << error;
    Window().View().Rendered();
    std::vector<uint64_t> bodies;
    // Takes every entity without looking at its type, so the count of three also shows that the
    // import created nothing besides the bodies.
    for (const auto& [serial, e] : Window().GetHost().GetDrawing().Entities())
        bodies.push_back(serial);
    ASSERT_EQ(bodies.size(), 3u);

    MenuAction("Splinta")->trigger();
    QWidget* dialog = ModuleWindow();
    ASSERT_NE(dialog, nullptr);
    auto button = [&](int id) { return Button(id); };
    WhenWaiting([&] {
        QTest::keyClick(&Window().View(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(&Window().View(), Qt::Key_Return);
    });
    button(AddToAxis)->click();

    // Drag the slider to 100 % and let go; the host keeps what it drew last.
    auto* slider = dialog->findChild<QSlider*>("3002");
    ASSERT_NE(slider, nullptr);
    QTimer drive;
    int ticks = 0;
    // Acts only on ticks that fall inside the dynamic loop. The first moves the slider to 100 and
    // releases it, raising ticks from 0 to 1. The second and third do nothing and give the run
    // time to draw the new position. On the fourth, ticks becomes 4 and Stop is pressed.
    QObject::connect(&drive, &QTimer::timeout, [&] {
        if (!Window().GetHost().InDynamicLoop())
            return;
        if (ticks++ == 0) {
            slider->setSliderPosition(100);
            slider->setSliderDown(false);
        } else if (ticks == 4) {
            drive.stop();
            button(control::Stop)->click();
        }
    });
    drive.start(5);
    Window().GetHost().SetDynamicStepLimit(5000);
    // The slider must be down before it moves, since Qt emits sliderMoved only for a pressed
    // slider. The timer and the step limit are set up earlier because the run takes place inside
    // the next call.
    slider->setSliderDown(true);
    slider->setSliderPosition(1); // the first move starts the run
    EXPECT_EQ(Window().GetHost().GetCounters().stepLimitHits, 0);
    std::vector<Vec3> drawn;
    for (uint64_t s : bodies) {
        const Host& host = Window().GetHost();
        // Displacements are asked for by handle, but the bodies were remembered by serial, so the
        // current handle is looked up first. A body without a drawn displacement counts as zero
        // and fails the x check, as 500 * 0.5 = 250 is expected.
        auto d = host.LastDrawnDisplacement(host.GetDrawing().FindSerial(s)->handle);
        drawn.push_back(d ? *d : Vec3{});
    }
    // The current axis is the standard +x axis of length 500, each entity at 50 % of it.
    for (const Vec3& d : drawn) {
        EXPECT_NEAR(d.x, 250, 1e-9);
        EXPECT_NEAR(d.y, 0, 1e-9);
        EXPECT_NEAR(d.z, 0, 1e-9);
    }

    button(control::Close)->click();
    QApplication::processEvents();
    ASSERT_TRUE(Window().SaveFile(File("rig.prt"), &error)) << error;
    HostWindow reopened(Folder());
    ASSERT_TRUE(reopened.OpenFile(File("rig.prt"), &error)) << error;
    const Drawing& d = reopened.GetHost().GetDrawing();
    EXPECT_EQ(d.FindByAppData("Splinta", ElementIdTag).size(), 3u) << "every imported body keeps its mark";
    ASSERT_EQ(d.Assemblies().size(), 1u);
    EXPECT_EQ(d.BodyHandles(d.Assemblies()[0]).size(), 3u);
    size_t explodeData = 0, shaped = 0;
    for (const auto& [serial, e] : d.Entities()) {
        // Each condition adds 0 or 1, so the totals demand exactly one embedded explode file and a
        // shape on all three bodies after reopening.
        explodeData += e.type == type::EmbeddedFile && e.fileName == "$$Splinta$$.splx";
        shaped += e.type == type::Body && e.shape != nullptr;
    }
    EXPECT_EQ(explodeData, 1u);
    EXPECT_EQ(shaped, 3u);
}

TEST_F(ModuleInAppTest, ClosingTheDrawingAsksFirstWhileTheModulesWindowIsOpen)
{
    // The cases below count on the host really asking, so quiet mode is switched off before any of
    // them runs.
    Window().SetQuiet(false);
    const std::string question =
        "The Exploded View window is open; changes not yet closed there will be lost. Close it anyway?";
    // Answers every question of the host as the case says; a file dialog is cancelled.
    std::vector<std::string> shown;
    QMessageBox::StandardButton answer = QMessageBox::No;
    QTimer answering;
    // Unlike the other answering timers this one keeps running, because one case can bring up
    // several dialogs in turn: "Open, Yes" shows the question and then the file dialog. It reads
    // answer by reference, so each case sets its own reply before acting.
    QObject::connect(&answering, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            shown.push_back(box->text().toStdString());
            box->button(answer)->click();
        } else if (auto* files = qobject_cast<QFileDialog*>(modal)) {
            shown.push_back("file dialog");
            files->reject();
        }
    });
    answering.start(5);

    // The order matters, as each case starts from what the one before left behind. The first four
    // keep the module's window open for their successor, "Close, Yes" ends it, and the last case
    // therefore starts by opening the sample again without the module.
    const struct {
        const char* what;
        std::function<void()> act;
        QMessageBox::StandardButton answer;
        std::vector<std::string> shown; // "?" stands for the question
        bool moduleWindowAfter;
    } cases[] = {
        {"Quit, No", [&] { EXPECT_FALSE(Window().close()); }, QMessageBox::No, {"?"}, true},
        {"Open, No", [&] { MenuAction("&Open...")->trigger(); }, QMessageBox::No, {"?"}, true},
        {"Open, Yes",
         [&] { MenuAction("&Open...")->trigger(); },
         QMessageBox::Yes,
         {"?", "file dialog"},
         true},
        {"Close, No", [&] { MenuAction("&Close")->trigger(); }, QMessageBox::No, {"?"}, true},
        {"Close, Yes", [&] { MenuAction("&Close")->trigger(); }, QMessageBox::Yes, {"?"}, false},
        {"Close, no module window", [&] { MenuAction("&Close")->trigger(); }, QMessageBox::Yes, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // An empty list of expected dialogs marks the case that runs without the module's window.
        const bool withModule = !c.shown.empty();
        if (ModuleWindow() == nullptr) {
            std::string error;
            ASSERT_TRUE(Window().OpenFile(Sample(), &error)) << error;
            if (withModule)
                MenuAction("Splinta")->trigger();
            QApplication::processEvents();
        }
        ASSERT_EQ(ModuleWindow() != nullptr, withModule);
        ASSERT_GT(Window().GetHost().GetDrawing().Count(), 0u);
        const std::size_t entities = Window().GetHost().GetDrawing().Count();
        // Cleared only after the setup above, so that a dialog shown while opening the sample is
        // not counted for the case.
        shown.clear();
        answer = c.answer;
        c.act();
        QApplication::processEvents();
        std::vector<std::string> expected = c.shown;
        for (std::string& s : expected)
            if (s == "?")
                s = question;
        EXPECT_EQ(shown, expected);
        EXPECT_EQ(ModuleWindow() != nullptr, c.moduleWindowAfter);
        if (c.moduleWindowAfter) {
            EXPECT_EQ(Window().GetHost().GetDrawing().Count(), entities) << "the drawing stays";
        } else {
            EXPECT_EQ(Window().GetHost().GetDrawing().Count(), 0u);
        }
    }
}

TEST_F(ModuleInAppTest, OneBoxPutsTheWholeSampleOnAnAxisAndABoxFromTheRightTakesWhatItTouches)
{
    MenuAction("Splinta")->trigger();
    QWidget* dialog = ModuleWindow();
    ASSERT_NE(dialog, nullptr);
    auto* add = dialog->findChild<QPushButton*>("3004");
    DrawingView& view = Window().View();
    // Sends the mouse events straight to the view. The six moves go in equal steps and the last
    // lands exactly on the end point: over 60 pixels they come at 10, 20 and so on up to 60. As Qt
    // does, moves name no causing button but report the left one as held, and the release reports
    // none held.
    auto drag = [&](QPoint from, QPoint to) {
        auto send = [&](QEvent::Type type, QPoint p, Qt::MouseButton b, Qt::MouseButtons held) {
            QMouseEvent e(type, p, view.mapToGlobal(p), b, held, Qt::NoModifier);
            QApplication::sendEvent(&view, &e);
        };
        send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        for (int i = 1; i <= 6; ++i)
            send(QEvent::MouseMove, from + (to - from) * i / 6, Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    };
    // What the module's request admits, all of it: Ctrl+A, then Escape (nothing is added).
    std::set<uint32_t> all, boxed, touched;
    // The selection is read before the key that ends it. Escape gives it up without adding
    // anything, so the marks counted after the next round come from the box alone.
    WhenWaiting([&] {
        QTest::keyClick(&view, Qt::Key_A, Qt::ControlModifier);
        all = Window().GetInteraction().CurrentSelection();
        QTest::keyClick(&view, Qt::Key_Escape);
    });
    add->click();
    ASSERT_GT(all.size(), 10u);

    // The sample fitted in the view: a box from corner to corner encloses every entity.
    WhenWaiting([&] {
        // Starts and ends one pixel inside the view: for a width of 1000 the last column is 999
        // and the drag ends at 998. Dragging from left to right selects what the box encloses.
        drag(QPoint(1, 1), QPoint(view.width() - 2, view.height() - 2));
        boxed = Window().GetInteraction().CurrentSelection();
        QTest::keyClick(&view, Qt::Key_Return);
    });
    add->click();
    EXPECT_EQ(boxed, all);
    const Drawing& d = Window().GetHost().GetDrawing();
    EXPECT_EQ(d.FindByAppData("Splinta", ElementIdTag).size(), all.size()) << "every one reached the module";

    // From right to left over the right half only: what it touches, fewer than all, more than it
    // encloses.
    std::set<uint32_t> enclosedHalf;
    // For a view 1000 wide and 800 high this covers columns 500 to 997 and rows 1 to 798, so it
    // stays inside the view.
    const QRect right(view.width() / 2, 1, view.width() / 2 - 2, view.height() - 2);
    WhenWaiting([&] {
        // Starting at the right corner makes x fall during the drag, and that direction selects
        // what the box touches as well as what it encloses.
        drag(right.topRight(), right.bottomLeft());
        touched = Window().GetInteraction().CurrentSelection();
        QTest::keyClick(&view, Qt::Key_Escape);
    });
    add->click();
    // The query knows nothing of the module's request, so its result is cut down to the entities
    // that Ctrl+A could select. Otherwise the comparison with touched would be uneven.
    for (uint32_t h : Window().GetInteraction().Queries().EntitiesInRect(QRectF(right), false))
        if (all.count(h))
            enclosedHalf.insert(h);
    EXPECT_LT(touched.size(), all.size());
    EXPECT_GT(touched.size(), enclosedHalf.size());
    // std::includes needs both ranges sorted, which std::set guarantees.
    EXPECT_TRUE(std::includes(touched.begin(), touched.end(), enclosedHalf.begin(), enclosedHalf.end()));
}

TEST(ModulePlacement, BesideTheWindowWhereTheScreenHasRoomElseAlongTheViewsRightEdge)
{
    const QRect screen(0, 0, 1920, 1080);
    const QSize dialog(650, 560);
    // In the first case the host's last column is 1199; a gap of 8 puts the dialog at 1207, and
    // 1207 + 650 = 1857 still fits into 1920. In the second, 1899 + 8 + 650 exceeds the screen, so
    // it goes to 1700 - 650 = 1050 inside the view. In the last, 708 + 560 would pass 1080, so the
    // top moves up to 520.
    const struct {
        const char* what;
        QRect host, view;
        QPoint expected;
    } cases[] = {
        {"room on the right", {0, 0, 1200, 800}, {0, 60, 1000, 700}, {1199 + 8, 68}},
        {"no room: at the right edge of the view", {0, 0, 1900, 1000}, {0, 60, 1700, 900}, {1700 - 650, 68}},
        {"no room, the view to the screen's edge", {0, 0, 1920, 1000}, {0, 60, 1920, 900}, {1920 - 650, 68}},
        {"low view: kept on the screen", {0, 0, 1900, 1080}, {0, 700, 1700, 380}, {1700 - 650, 1080 - 560}},
    };
    for (const auto& c : cases) {
        const QPoint at = ModulePlacement::BesideView(c.host, c.view, dialog, screen);
        EXPECT_EQ(at, c.expected) << c.what;
        const QRect placed(at, dialog);
        EXPECT_FALSE(placed.contains(c.view.center())) << c.what << ": over the middle of the model";
        EXPECT_TRUE(screen.contains(placed)) << c.what;
    }
}

TEST_F(ModuleInAppTest, TheModulesDialogOpensBesideTheViewAndThenWhereTheUserLastPutIt)
{
    // Points user settings in INI format at the test's own folder, before the command first opens
    // the dialog. A position remembered elsewhere then cannot decide where it appears.
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, QString::fromStdString(Folder()));
    QAction* command = MenuAction("Splinta");
    ASSERT_NE(command, nullptr);
    command->trigger();
    QWidget* dialog = ModuleWindow();
    ASSERT_NE(dialog, nullptr);
    DrawingView& view = Window().View();
    // The view's rectangle is converted to screen coordinates, because the window frame and the
    // screen area passed with it are in those too.
    const QRect shownView(view.mapToGlobal(QPoint(0, 0)), view.size());
    const QRect screen = Window().screen()->availableGeometry();
    EXPECT_EQ(dialog->frameGeometry().topLeft(),
              ModulePlacement::BesideView(Window().frameGeometry(), shownView, dialog->frameGeometry().size(),
                                          screen));

    // Put elsewhere and closed: the next dialog opens there.
    dialog->move(37, 41);
    // Read back from the window and not assumed to be (37, 41), since the window system may adjust
    // a requested position.
    const QPoint put = dialog->frameGeometry().topLeft();
    Button(control::Close)->click();
    QApplication::processEvents();
    ASSERT_EQ(ModuleWindow(), nullptr);
    command->trigger();
    // Fetched again, because the earlier pointer belongs to the dialog that was closed.
    dialog = ModuleWindow();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->frameGeometry().topLeft(), put);
    Button(control::Close)->click();
    QApplication::processEvents();
}
