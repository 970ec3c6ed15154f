// CAD files in the desktop host: opened as a new drawing, imported into the open one, dropped on
// the window, refused with a message, cancelled from the progress dialog, exported, and opened
// from the command line.
#include "AppTestSupport.h"

#include "host/app/CadActions.h"
#include "host/cad/CadExport.h"

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <fstream>

using apptest::AppTest;
using namespace ostrana;

namespace {

// Supplies a small STEP file, written by the host's own exporter, and a count of the bodies in the
// open drawing. The tests compare entity counts before and after an action to see whether it
// replaced, extended or left the drawing.
class CadInApp : public AppTest {
protected:
    // A STEP assembly of three bodies: a box and a cylinder used twice.
    std::string SmallStep()
    {
        auto d = std::make_unique<Drawing>();
        d->AddBody(MakeBox(40, 20, 5), {}, 1);
        // Both pins share this one mesh and differ only in their placement, which gives the file a
        // repeated part. Readers of the file must still arrive at three bodies.
        MeshPtr pin = MakeCylinder(3, 30, 8);
        d->AddBody(pin, Mat4::Translation({5, 5, 5}), 5);
        d->AddBody(pin, Mat4::Translation({25, 5, 5}), 5);
        std::string error;
        const std::string path = File("small.step");
        EXPECT_TRUE(cad::ExportStep(*d, path, &error)) << error;
        return path;
    }
    size_t Bodies() const
    {
        // Being const, this reads m_window directly; the tests call Window() before they use it.
        // Each comparison adds 1 for a body and 0 for another entity.
        size_t n = 0;
        for (auto& [serial, e] : m_window->GetHost().GetDrawing().Entities())
            n += e.type == type::Body;
        return n;
    }
};

} // namespace

TEST_F(CadInApp, OpenMakesANewDrawingAndImportAddsToTheOpenOne)
{
    HostWindow& w = Window();
    const std::string step = SmallStep();
    std::string error;
    ASSERT_TRUE(w.OpenFile(Sample(), &error)) << error;
    const size_t sampleEntities = w.GetHost().GetDrawing().Count();

    ASSERT_TRUE(w.OpenFile(step, &error)) << error;
    EXPECT_EQ(Bodies(), 3u);
    EXPECT_EQ(w.GetHost().GetDrawing().Count(), 3u) << "the sample's other entities are gone";
    EXPECT_TRUE(w.GetHost().GetDrawing().FileName().empty()) << "Save must not write over the STEP file";
    EXPECT_EQ(w.GetHost().GetDrawing().Assemblies().size(), 1u);

    // Opening the sample again drops the STEP drawing, so the import below starts from the same
    // entity count as was measured at first.
    ASSERT_TRUE(w.OpenFile(Sample(), &error)) << error;
    ASSERT_TRUE(w.Cad().ImportFile(step, false, &error)) << error;
    EXPECT_EQ(w.GetHost().GetDrawing().Count(), sampleEntities + 3);
    EXPECT_FALSE(w.GetHost().GetDrawing().FileName().empty()) << "still the sample's drawing";
    // One undo step takes the import out again, one redo brings it back.
    EXPECT_EQ(w.GetHost().Journal().UndoName(w.GetHost().GetDrawing()), "Import small.step");
    ASSERT_TRUE(w.GetHost().UndoStep());
    EXPECT_EQ(w.GetHost().GetDrawing().Count(), sampleEntities);
    ASSERT_TRUE(w.GetHost().RedoStep());
    EXPECT_EQ(w.GetHost().GetDrawing().Count(), sampleEntities + 3);
}

TEST_F(CadInApp, BadFileOrCancelLeavesTheDrawingAsItWas)
{
    HostWindow& w = Window();
    const std::string step = SmallStep();
    std::string error;
    ASSERT_TRUE(w.OpenFile(Sample(), &error)) << error;
    const size_t before = w.GetHost().GetDrawing().Count();
    const std::string name = w.GetHost().GetDrawing().FileName();

    // The file begins like a STEP file but breaks off in its header, so it is there to be opened
    // and fails while being read. The missing file after it fails earlier, for want of a file.
    std::ofstream(File("broken.step")) << "ISO-10303-21;\nHEADER;\nbroken";
    EXPECT_FALSE(w.OpenFile(File("broken.step"), &error));
    EXPECT_NE(error.find(File("broken.step")), std::string::npos) << error;
    EXPECT_FALSE(w.Cad().ImportFile(File("missing.igs"), false, &error));
    EXPECT_NE(error.find("missing.igs\": no such file"), std::string::npos) << error;

    // Cancel as soon as the progress dialog takes events.
    QTimer::singleShot(0, &w, [&w] {
        // The dialog is found among the window's children, as the test has no pointer to it. The
        // timer is set before ImportFile because that call doesn't return until the import has
        // ended.
        for (QProgressDialog* p : w.findChildren<QProgressDialog*>())
            p->cancel();
    });
    // The text is a marker: finding the string empty afterwards proves that a cancelled import
    // clears it, and not merely that nothing was written to it.
    error = "unchanged";
    EXPECT_FALSE(w.Cad().ImportFile(step, false, &error));
    EXPECT_TRUE(error.empty()) << "a cancelled import is no error: " << error;

    EXPECT_EQ(w.GetHost().GetDrawing().Count(), before);
    EXPECT_EQ(w.GetHost().GetDrawing().FileName(), name);
}

TEST_F(CadInApp, DroppedFileIsImportedIntoTheOpenDrawing)
{
    HostWindow& w = Window();
    const std::string step = SmallStep();
    std::string error;
    ASSERT_TRUE(w.OpenFile(Sample(), &error)) << error;
    const size_t before = w.GetHost().GetDrawing().Count();
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(step))});
    // The events are sent straight to the window, without a real drag. sendEvent returns after the
    // handler has run, so acceptance and the new entity count can be checked on the next line.
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &drop);
    EXPECT_EQ(w.GetHost().GetDrawing().Count(), before + 3);

    QMimeData text;
    // This file is only named and never written. The refusal is expected at the enter event
    // already, before a drop could happen.
    text.setUrls({QUrl::fromLocalFile(QString::fromStdString(File("notes.txt")))});
    QDragEnterEvent refused(QPoint(10, 10), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&w, &refused);
    EXPECT_FALSE(refused.isAccepted());
}

TEST_F(CadInApp, ExportWritesWhatImportReadsBack)
{
    HostWindow& w = Window();
    std::string error;
    const std::string step = SmallStep();
    // Each round starts again from the STEP file, since opening the exported file replaces the
    // drawing. The count of three after the second opening therefore comes from the exported file
    // itself.
    for (const char* name : {"out.step", "out.glb"}) {
        ASSERT_TRUE(w.OpenFile(step, &error)) << error;
        ASSERT_TRUE(w.Cad().ExportFile(File(name), &error)) << name << ": " << error;
        ASSERT_TRUE(w.OpenFile(File(name), &error)) << error;
        EXPECT_EQ(Bodies(), 3u) << name;
    }
    EXPECT_FALSE(w.Cad().ExportFile(File("out.png"), &error));
    EXPECT_NE(error.find("out.png"), std::string::npos);
}

TEST_F(CadInApp, CommandLineOpensAStepFile)
{
    const std::string step = SmallStep();
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The child process draws without a screen, so the test also runs on a machine with no
    // display.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    const QString shot = QString::fromStdString(File("shot.png"));
    p.start(OSTRANA_HOST_EXE,
            {QString::fromStdString(step), "--no-module", "--screenshot", shot, "--size", "320x240"});
    ASSERT_TRUE(p.waitForFinished(60000));
    const QString out = QString::fromLocal8Bit(p.readAllStandardOutput() + p.readAllStandardError());
    EXPECT_EQ(p.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains("3 entities drawn")) << out.toStdString();
}

TEST_F(CadInApp, ADrawingReadFromACadFileIsTitledAndProposedForSavingByTheFilesStem)
{
    HostWindow& w = Window();
    const std::string step = SmallStep();
    std::string error;
    ASSERT_TRUE(w.OpenFile(step, &error)) << error;
    // The "[*]" is Qt's placeholder for the unsaved-changes mark; windowTitle() returns it
    // unreplaced, so it belongs to the expected text.
    EXPECT_TRUE(w.windowTitle().startsWith("small[*]")) << w.windowTitle().toStdString();
    // Save As starts beside the CAD file with the extension changed: small.step proposes small.prt
    // in the same folder. A drawing opened from its own format proposes its own path instead, as
    // checked further down.
    EXPECT_EQ(w.SaveAsStart(), QFileInfo(QString::fromStdString(step)).dir().filePath("small.prt"));
    EXPECT_TRUE(w.GetHost().GetDrawing().FileName().empty()) << "Save still asks where";

    ASSERT_TRUE(w.OpenFile(Sample(), &error)) << error;
    EXPECT_TRUE(w.windowTitle().startsWith("gearbox.prt[*]")) << w.windowTitle().toStdString();
    EXPECT_EQ(w.SaveAsStart(), QString::fromStdString(Sample()));
}

TEST_F(CadInApp, HelpIsAnsweredWithoutADisplay)
{
    for (const char* flag : {"--help", "-h"}) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Without these variables a Qt GUI application may find no platform to start on and abort.
        // The help text must therefore come out before that point, and NormalExit is checked
        // because an exit code means nothing after a crash.
        for (const char* display : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(display);
        p.setProcessEnvironment(env);
        p.start(OSTRANA_HOST_EXE, {flag});
        ASSERT_TRUE(p.waitForFinished(60000));
        const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << flag;
        EXPECT_EQ(p.exitCode(), 0) << flag << QString::fromLocal8Bit(p.readAllStandardError()).toStdString();
        EXPECT_TRUE(out.startsWith("usage: ostrana-host")) << out.toStdString();
    }
}

TEST_F(CadInApp, AModelOfAnUnlikelySizeIsReportedAndTakenInTheOfferedUnitOnlyIfTheUserSaysSo)
{
    HostWindow& w = Window();
    w.SetQuiet(false);
    // A 0.1 mm speck, as a file written in metres but labelled millimetres would give.
    auto d = std::make_unique<Drawing>();
    // The diagonal is what the question reports: the root of 0.1² + 0.05² + 0.02² = 0.0129 is
    // 0.1136, shown as 0.114 mm.
    d->AddBody(MakeBox(0.1, 0.05, 0.02), {}, 1);
    std::string error;
    const std::string path = File("speck.step");
    ASSERT_TRUE(cad::ExportStep(*d, path, &error)) << error;
    for (QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes}) {
        SCOPED_TRACE(answer == QMessageBox::Yes ? "yes" : "no");
        QString asked;
        QTimer reply;
        // OpenFile blocks while the question is open, so a timer polls for it from inside the
        // box's event loop. Another modal widget, or none, leaves the timer running. It stops
        // before the click so that the question is answered once.
        QObject::connect(&reply, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            reply.stop();
            asked = box->text();
            box->button(answer)->click();
        });
        reply.start(5);
        ASSERT_TRUE(w.OpenFile(path, &error)) << error;
        EXPECT_TRUE(asked.contains("0.114 mm across")) << asked.toStdString();
        EXPECT_TRUE(asked.contains("Read its lengths as metres?")) << asked.toStdString();
        const Entity& body = w.GetHost().GetDrawing().Entities().begin()->second;
        Vec3 lo, hi;
        body.mesh->Extent(lo, hi);
        // Read as metres, the 0.1 long side becomes 0.1 × 1000 = 100 mm; with No it stays at 0.1.
        EXPECT_NEAR(hi.x - lo.x, answer == QMessageBox::Yes ? 100 : 0.1, 1e-3);
    }
}
