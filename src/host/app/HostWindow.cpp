/*
 * Ties the host, the 3D view, the browser and the menus into one window and keeps them in step
 * with the drawing. The File commands ask Busy first, and those that give up the drawing also ask
 * MaySetDrawingAside; once the host has done the work, DrawingReplaced or DrawingChanged brings
 * the rest up to date. Whether the drawing is modified comes from comparing checksums, not from a
 * flag set by edits, so a new drawing or a successful save has to take a new one. Modal dialogs
 * run inside the host's RunModal.
 */
#include "host/app/HostWindow.h"

#include "host/app/Guarded.h"

#include "host/app/AssemblyBrowser.h"
#include "host/app/CadActions.h"
#include "host/app/EditCommands.h"
#include "host/app/ExplodeLineOverlay.h"
#include "host/app/ExportMenu.h"
#include "host/app/HelpPages.h"
#include "host/app/ModulePlacement.h"
#include "host/app/ModuleWindows.h"
#include "host/app/SketchTool.h"
#include "host/app/StandardViews.h"
#include "host/app/StatusFields.h"
#include "host/app/output/OutputMenu.h"
#include "host/cad/CadFormat.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenuBar>
#include <QMessageBox>
#include <QStatusBar>
#include <cstdio>
#include <functional>
#include <string_view>

namespace ostrana {

namespace {
const char* const FileFilter = "Ostrana drawings (*.prt);;All files (*)";
// The first entry shows drawings and CAD files together; which way a chosen file is read is
// decided in OpenFile, not by the filter.
const char* const OpenFilter =
    "Drawings and CAD files (*.prt *.step *.stp *.iges *.igs *.brep *.brp *.gltf *.glb "
    "*.obj *.stl);;Ostrana drawings (*.prt);;All files (*)";
} // namespace

// The order of construction matters: the interaction needs the view, the browser and the menus
// need the interaction, and the title needs a checksum to compare with.
HostWindow::HostWindow(const std::string& workingFolder, QWidget* parent)
    : QMainWindow(parent), m_host(workingFolder)
{
    m_view = new DrawingView(m_host, this);
    setCentralWidget(m_view);
    new ModulePlacement(*this, *m_view);
    m_interaction = std::make_unique<ViewInteraction>(m_host, *m_view);
    m_interaction->SetPromptSink([this](const QString& text) {
        if (text.isEmpty())
            statusBar()->clearMessage();
        else
            statusBar()->showMessage(text);
    });
    // While a pick waits, the host's own commands wait too.
    connect(m_interaction.get(), &ViewInteraction::WaitingChanged, this,
            [this](bool waiting) { menuBar()->setEnabled(!waiting); });
    m_host.SetInteraction(m_interaction.get());
    // What the cursor rests on, unless a request's prompt is showing.
    connect(m_view, &DrawingView::Hovered, this, [this](uint32_t handle) {
        if (m_interaction->Waiting())
            return;
        const Entity* e = m_host.GetDrawing().Find(handle);
        // A handle without an entity clears the text, so that the description of the last one does
        // not linger.
        if (!e) {
            statusBar()->clearMessage();
            return;
        }
        QString text = QString::fromStdString(TypeName(e->type));
        if (!e->name.empty())
            text += " \"" + QString::fromLatin1(e->name.c_str()) + "\"";
        // The handle is written in base 16 without padding: 26 shows as 0x1a.
        statusBar()->showMessage(
            text + QStringLiteral(", handle 0x%1, colour %2").arg(handle, 0, 16).arg(e->Colour()));
    });
    m_browser = new AssemblyBrowser(m_host, *m_interaction, this);
    addDockWidget(Qt::LeftDockWidgetArea, m_browser);
    // DrawingChanged uses m_edit, which BuildMenus creates further down, so this signal must not
    // fire before then.
    connect(m_browser, &AssemblyBrowser::VisibilityChanged, this, &HostWindow::DrawingChanged);
    new StatusFields(*statusBar(), *m_interaction, *m_browser);
    BuildMenus();
    resize(1200, 800);
    // The first drawing needs a checksum too: without one IsModified answers true and the new
    // window would be marked as changed.
    Fingerprint();
    UpdateTitle();
}

// Members are destroyed in reverse order, so m_interaction goes before m_host. The host has to
// drop its pointer here, or it would hold a dangling one during its own destruction.
HostWindow::~HostWindow()
{
    m_interaction->Cancel();
    m_host.SetInteraction(nullptr);
}

void HostWindow::BuildMenus()
{
    QMenu* file = menuBar()->addMenu(tr("&File"));
    file->addAction(tr("&Open..."), this, &HostWindow::FileOpen, QKeySequence::Open);
    QAction* save = file->addAction(
        tr("&Save"), this, [this] { FileSave(); }, QKeySequence::Save);
    m_cad = new CadActions(*this, file, save);
    file->addAction(
        tr("Save &As..."), this, [this] { FileSaveAs(); }, QKeySequence::SaveAs);
    AddOutputMenu(*this, AddExportMenu(*this, file));
    file->addAction(tr("&Close"), this, &HostWindow::FileClose);
    file->addSeparator();
    file->addAction(tr("&Quit"), this, &QWidget::close, QKeySequence::Quit);

    m_edit = new EditCommands(*this, m_host, *m_interaction, [this] { DrawingChanged(); });
    m_sketch = new SketchTool(*this, menuBar()->addMenu(tr("&Sketch")));

    QMenu* view = menuBar()->addMenu(tr("&View"));
    AddViewCommands(*view, *m_view, m_host);
    view->addAction(tr("&Model"), this, [this] { m_view->ShowModel(); });
    QAction* perspective = view->addAction(tr("&Perspective"));
    perspective->setCheckable(true);
    // The check mark is read from the camera each time the menu opens, because a drawing brings
    // its own projection. Where setChecked changes the state it emits toggled, which only writes
    // the same 0 or 1 back.
    connect(view, &QMenu::aboutToShow, perspective, [this, perspective] {
        perspective->setChecked(m_host.GetDrawing().GetCamera().projection == 1);
    });
    connect(perspective, &QAction::toggled, this, [this](bool on) {
        m_host.GetDrawing().GetCamera().projection = on ? 1 : 0;
        m_view->Invalidate();
    });
    AddExplodeLines(m_host, *m_view, view);
    m_viewsMenu = view->addMenu(tr("&Work Views"));
    connect(m_viewsMenu, &QMenu::aboutToShow, this, &HostWindow::FillViewsMenu);

    QMenu* extensions = menuBar()->addMenu(tr("&Extensions"));
    // Stays disabled until LoadModule succeeds and puts the module's file name here.
    m_moduleAction = extensions->addAction(tr("Splinta"), this, [this] { RunModuleCommand(); });
    m_moduleAction->setEnabled(false);

    QMenu* help = menuBar()->addMenu(tr("&Help"));
    help->addAction(tr("&Keyboard and Mouse"), this, [this] { ShowKeyboardAndMouse(*this); });
    help->addAction(tr("&About Ostrana"), this, [this] { m_host.RunModal([this] { ShowAbout(*this); }); });
}

bool HostWindow::Busy()
{
    if (!m_host.InDynamicLoop() && !m_interaction->Waiting())
        return false;
    statusBar()->showMessage(tr("The running command has to end first"), 3000);
    return true;
}

// Rebuilt each time the menu opens, so it needs no notice when the drawing or its views change. A
// layout "A" with the views "1" and "2" gives "A / 1" and "A / 2".
void HostWindow::FillViewsMenu()
{
    m_viewsMenu->clear();
    for (const ViewLayout& layout : m_host.GetDrawing().Layouts())
        for (const WorkView& v : layout.views) {
            QString text =
                QString::fromLatin1(layout.name.c_str()) + " / " + QString::fromLatin1(v.name.c_str());
            // The action keeps copies of the names: references into the layouts would dangle once
            // the drawing is replaced.
            std::string l = layout.name, n = v.name;
            m_viewsMenu->addAction(text, this, [this, l, n] { m_view->ShowWorkView(l, n); });
        }
    if (m_viewsMenu->isEmpty())
        m_viewsMenu->addAction(tr("(none)"))->setEnabled(false);
}

bool HostWindow::LoadModule(const std::string& path, std::string* error)
{
    ModuleConnection* m = m_host.LoadModule(path, error);
    if (!m)
        return false;
    // Only the last suffix is dropped: "tools.v2.dll" gives "tools.v2".
    m_moduleAction->setText(QFileInfo(QString::fromStdString(path)).completeBaseName());
    m_moduleAction->setEnabled(true);
    return true;
}

// Also gives -1, without calling the module, while another command is running. Otherwise the
// module's own result is passed on, and the title and Edit menu are worked out again because the
// command may have changed the drawing.
int32_t HostWindow::RunModuleCommand()
{
    if (m_host.Modules().empty() || Busy())
        return -1;
    int32_t r = m_host.Modules().front()->RunCommand();
    m_view->Invalidate();
    UpdateTitle();
    m_edit->Update();
    return r;
}

// Asks nothing about unsaved changes; a caller that cares, such as FileOpen, calls
// MaySetDrawingAside first.
bool HostWindow::OpenFile(const std::string& path, std::string* error)
{
    if (cad::IsCadFile(path))
        return m_cad->ImportFile(path, true, error);
    // A waiting pick refers to the drawing about to go, so it ends before the attempt and stays
    // ended even if the opening fails.
    m_interaction->Cancel();
    if (!Guarded([&] { return m_host.OpenDrawing(path, error); }, error))
        return false;
    m_importedFrom.clear();
    DrawingReplaced();
    // A drawing opens as it was saved, seen from its camera; one that never had a camera of its own
    // (a generated one) opens with all of it in sight.
    const Camera& c = m_host.GetDrawing().GetCamera();
    const Camera unset;
    // Compared exactly on purpose: a camera counts as unset only while it still holds its default
    // values, and one moved by the smallest step is kept.
    auto same = [](const Vec3& a, const Vec3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; };
    if (same(c.eye, unset.eye) && same(c.target, unset.target) && same(c.up, unset.up) &&
        c.height == unset.height && c.projection == unset.projection)
        m_view->RequestFit();
    return true;
}

bool HostWindow::SaveFile(const std::string& path, std::string* error)
{
    if (!Guarded([&] { return m_host.SaveDrawing(path, error) == SaveResult::Written; }, error))
        return false;
    // The saved state becomes the new reference before the title is made, so the mark of a changed
    // drawing disappears.
    Fingerprint();
    UpdateTitle();
    statusBar()->showMessage(tr("Saved %1").arg(QFileInfo(QString::fromLocal8Bit(path.c_str())).fileName()),
                             5000);
    return true;
}

void HostWindow::AdoptDrawing(std::unique_ptr<Drawing> drawing, const std::string& importedFrom)
{
    m_interaction->Cancel();
    m_host.AdoptDrawing(std::move(drawing));
    // Set before DrawingReplaced, which builds the title from it.
    m_importedFrom = importedFrom;
    DrawingReplaced();
    m_view->RequestFit();
}

// Takes no new checksum, so the change shows up against the old one. UpdateTitle writes the whole
// drawing through the checksum again, which makes this costly for a large drawing.
void HostWindow::DrawingChanged()
{
    m_view->Invalidate();
    m_browser->Refresh();
    UpdateTitle();
    m_edit->Update();
}

// Leaves whatever the view and the selection held of the previous drawing, then makes the new one
// the reference. Fingerprint has to precede UpdateTitle; an adopted drawing therefore starts as
// unmodified.
void HostWindow::DrawingReplaced()
{
    m_view->ShowModel();
    m_interaction->ClearSelection();
    m_browser->Refresh();
    Fingerprint();
    UpdateTitle();
    m_edit->Update();
}

void HostWindow::Fingerprint()
{
    // Looking around is not a change to the drawing: the camera is left out of the comparison.
    Drawing& d = m_host.GetDrawing();
    Camera keep = d.GetCamera();
    d.GetCamera() = Camera{};
    m_host.CaptureWorkingFiles();
    // A checksum of the bytes a save would write, not the bytes: a large drawing's would be as
    // large as its file. A drawing that cannot be written has none, and counts as changed.
    uint64_t sum = 14695981039346656037ull;
    const ByteSink add = [&sum](const char* data, size_t size) {
        // Each piece is hashed whole, so the result depends on where the writer splits its output
        // as well as on the bytes. std::hash promises equal values only within one run of the
        // program, so a checksum must not be stored. The multiplication wraps around at 64 bits,
        // as unsigned arithmetic does.
        sum = (sum ^ std::hash<std::string_view>()(std::string_view(data, size))) * 1099511628211ull;
        return true;
    };
    m_fingerprint = DrawingFile::Write(d, add, nullptr) ? std::optional<uint64_t>(sum) : std::nullopt;
    d.GetCamera() = keep;
}

// Fingerprint overwrites m_fingerprint, so the reference is set aside and put back; otherwise
// asking once would make the changes count as saved. The test of before is needed because two
// empty checksums compare equal, yet a drawing that could not be written counts as changed.
bool HostWindow::IsModified()
{
    std::optional<uint64_t> before = m_fingerprint;
    Fingerprint();
    bool modified = !before || before != m_fingerprint;
    m_fingerprint = before;
    return modified;
}

void HostWindow::UpdateTitle()
{
    const std::string& name = m_host.GetDrawing().FileName();
    // The drawing's own file comes first: "/a/gear.prt" shows "gear.prt", while an unsaved import
    // from "/a/gear.step" shows "gear". Qt puts its mark for a modified window where "[*]" stands.
    QString shown = !name.empty() ? QFileInfo(QString::fromLocal8Bit(name.c_str())).fileName()
                    : m_importedFrom.empty()
                        ? tr("Untitled")
                        : QFileInfo(QString::fromLocal8Bit(m_importedFrom.c_str())).completeBaseName();
    setWindowTitle(shown + "[*] - Ostrana");
    setWindowModified(IsModified());
}

void HostWindow::ShowError(const QString& text)
{
    std::fprintf(stderr, "ostrana-host: %s\n", text.toLocal8Bit().constData());
    if (m_quiet)
        return;
    m_host.RunModal([&] { QMessageBox::warning(this, tr("Ostrana"), text); });
}

bool HostWindow::Ask(const QString& question)
{
    if (m_quiet)
        return false;
    QMessageBox::StandardButton answer = QMessageBox::No;
    m_host.RunModal([&] {
        answer = QMessageBox::question(this, tr("Ostrana"), question, QMessageBox::Yes | QMessageBox::No,
                                       QMessageBox::No);
    });
    return answer == QMessageBox::Yes;
}

// When quiet it agrees without asking, so unsaved changes are dropped. Otherwise the module's
// window is asked about first, even if the drawing itself is unmodified, and either question can
// stop the caller.
bool HostWindow::MaySetDrawingAside()
{
    if (m_quiet)
        return true;
    // Closing the drawing ends a module's window (notification 4/5) and what the user has not yet
    // closed there.
    if (QWidget* module = OpenModuleWindow(this)) {
        QMessageBox::StandardButton answer = QMessageBox::No;
        m_host.RunModal([&] {
            answer = QMessageBox::question(
                this, tr("Ostrana"),
                tr("The %1 window is open; changes not yet closed there will be lost. Close it anyway?")
                    .arg(module->windowTitle()),
                QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        });
        if (answer != QMessageBox::Yes)
            return false;
    }
    if (!IsModified())
        return true;
    QMessageBox::StandardButton answer = QMessageBox::Cancel;
    m_host.RunModal([&] {
        answer = QMessageBox::question(this, tr("Ostrana"), tr("The drawing has changed. Save the changes?"),
                                       QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel,
                                       QMessageBox::Save);
    });
    // A failed save or a cancelled Save As returns false, which keeps the drawing open.
    if (answer == QMessageBox::Save)
        return FileSave();
    return answer == QMessageBox::Discard;
}

void HostWindow::FileOpen()
{
    // Choosing Discard drops nothing yet: if the file dialog is then cancelled, the drawing is
    // still there with its changes.
    if (Busy() || !MaySetDrawingAside())
        return;
    QString path;
    m_host.RunModal([&] {
        path = QFileDialog::getOpenFileName(this, tr("Open Drawing"), FileDialogFolder(), tr(OpenFilter));
    });
    if (path.isEmpty())
        return;
    std::string error;
    // A cancelled import has no message.
    if (!OpenFile(path.toLocal8Bit().toStdString(), &error) && !error.empty())
        ShowError(QString::fromLocal8Bit(error.c_str()));
}

QString HostWindow::FileDialogFolder() const
{
    const std::string& name = m_host.GetDrawing().FileName();
    return name.empty() ? m_documentFolder : QFileInfo(QString::fromLocal8Bit(name.c_str())).absolutePath();
}

bool HostWindow::FileSave()
{
    if (Busy())
        return false;
    const std::string& name = m_host.GetDrawing().FileName();
    if (name.empty())
        return FileSaveAs();
    std::string error;
    // A copy, since name refers to a string inside the drawing, which takes its file name anew
    // while saving.
    std::string path = name;
    if (SaveFile(path, &error))
        return true;
    ShowError(QString::fromLocal8Bit(error.c_str()));
    return false;
}

bool HostWindow::FileSaveAs()
{
    if (Busy())
        return false;
    QString path;
    const QString start = SaveAsStart();
    m_host.RunModal([&] {
        // The dialog adds the suffix itself, so that it asks before replacing the file of that name.
        QFileDialog dialog(this, tr("Save Drawing As"), start, tr(FileFilter));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("prt"));
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            path = dialog.selectedFiles().first();
    });
    // An empty path means that the dialog was cancelled; no message is due.
    if (path.isEmpty())
        return false;
    std::string error;
    if (SaveFile(path.toLocal8Bit().toStdString(), &error))
        return true;
    ShowError(QString::fromLocal8Bit(error.c_str()));
    return false;
}

// A drawing imported from "/cad/gear.step" proposes "/cad/gear.prt". The last case gives only a
// folder, so no file name is proposed.
QString HostWindow::SaveAsStart()
{
    const std::string& name = m_host.GetDrawing().FileName();
    if (!name.empty())
        return QString::fromLocal8Bit(name.c_str());
    if (!m_importedFrom.empty()) {
        const QFileInfo from(QString::fromLocal8Bit(m_importedFrom.c_str()));
        return from.dir().filePath(from.completeBaseName() + ".prt");
    }
    return m_documentFolder;
}

void HostWindow::FileClose()
{
    if (Busy() || !MaySetDrawingAside())
        return;
    m_interaction->Cancel();
    m_host.CloseDrawing();
    // Otherwise a later drawing without a file would show the old import's name and propose it in
    // Save As.
    m_importedFrom.clear();
    DrawingReplaced();
}

void HostWindow::closeEvent(QCloseEvent* event)
{
    // A pick or a dynamic loop in progress ends first; the window closes on the next request.
    if (Busy()) {
        // The running command may still be on the call stack and using the drawing, so cancelling
        // only asks it to end.
        m_interaction->Cancel();
        event->ignore();
        return;
    }
    if (!MaySetDrawingAside()) {
        event->ignore();
        return;
    }
    // Quit arrives here too, through QWidget::close, so both ways out pass the same questions.
    event->accept();
    emit Closed();
}

} // namespace ostrana
