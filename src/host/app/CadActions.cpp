/*
 * Connects the File menu and drops on the window to the CAD reader and exporters. An import is
 * first read into a separate ImportedFile while a progress dialog runs, then its notes are shown
 * and its unit may be changed, and only after that do its entities go into a drawing. Exports pass
 * through ExportFile, which chooses the writer by the file's suffix. Dialogs and reading run
 * inside the host's RunModal, and failures come back as a message in which empty text means there
 * is nothing to tell.
 */
#include "host/app/CadActions.h"

#include "host/app/EditCommands.h"
#include "host/app/ExportMessages.h"
#include "host/app/Guarded.h"
#include "host/app/HostWindow.h"
#include "host/cad/CadExport.h"
#include "host/cad/CadFormat.h"
#include "host/cad/CadImport.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QProgressDialog>
#include <QUrl>
#include <cstdio>
#include <filesystem>

namespace ostrana {

// Each insertion goes in front of the same action, so the menu shows Import, the Export submenu
// and the separator in the order they are added here.
CadActions::CadActions(HostWindow& window, QMenu* file, QAction* before) : QObject(&window), m_window(window)
{
    QAction* import = new QAction(tr("&Import..."), this);
    connect(import, &QAction::triggered, this, &CadActions::AskImport);
    file->insertAction(before, import);
    QMenu* exportMenu = new QMenu(tr("&Export"), file);
    exportMenu->addAction(tr("&STEP..."), this, [this] { AskExport(true); });
    exportMenu->addAction(tr("&glTF..."), this, [this] { AskExport(false); });
    file->insertMenu(before, exportMenu);
    file->insertSeparator(before);
    window.setAcceptDrops(true);
    // Drag and drop events go to the window; the filter lets this object handle them in
    // eventFilter.
    window.installEventFilter(this);
}

// Works in two stages: reading, which can be cancelled and touches no drawing, and adding, which
// starts only after a complete read.
bool CadActions::ImportFile(const std::string& path, bool asNewDrawing, std::string* error)
{
    cad::ImportedFile file;
    // Starts as Failed, so that a read that ends without giving a result counts as a failure.
    cad::ReadResult result = cad::ReadResult::Failed;
    std::string message;
    m_window.GetHost().RunModal([&] {
        QProgressDialog progress(
            tr("Reading %1").arg(QFileInfo(QString::fromLocal8Bit(path.c_str())).fileName()), tr("Cancel"), 0,
            1000, &m_window);
        progress.setWindowTitle(tr("Import"));
        progress.setWindowModality(Qt::WindowModal);
        // Shown at once, busy until the reader tells how far it is: the reader runs in a process
        // of its own and the window is drawn while it works.
        progress.setMinimumDuration(0);
        // By default the dialog resets itself when the value reaches the maximum, which would hide
        // it at 1000 while the reader may still be working.
        progress.setAutoReset(false);
        // Minimum and maximum both 0 make Qt show a busy bar instead of a percentage.
        progress.setRange(0, 0);
        progress.setValue(0);
        Guarded(
            [&] {
                result = cad::ReadCadFile(
                    path, {},
                    [&](double fraction, const char* stage) {
                        progress.setLabelText(
                            tr("%1: %2").arg(QString::fromLatin1(stage),
                                             QFileInfo(QString::fromLocal8Bit(path.c_str())).fileName()));
                        // The first fraction above 0 switches from the busy bar to a measured one,
                        // once. From then on 0.25 is shown as 250 of 1000.
                        if (fraction > 0 && progress.maximum() == 0)
                            progress.setRange(0, 1000);
                        if (progress.maximum() > 0)
                            progress.setValue(static_cast<int>(fraction * 1000));
                        // Without this the dialog would neither be drawn nor notice a click on
                        // Cancel while the reader reports. The value returned then tells the
                        // reader whether to go on.
                        QApplication::processEvents();
                        return !progress.wasCanceled();
                    },
                    file, &message);
                return result == cad::ReadResult::Read;
            },
            &message);
    });
    if (result != cad::ReadResult::Read) {
        // An empty message marks the user's own cancel, so callers show no error for it.
        if (error)
            *error = result == cad::ReadResult::Cancelled ? std::string() : message;
        return false;
    }
    // Has to come before the entities are added, because the user's answer may rescale the file's
    // contents.
    TellAboutImport(file);
    if (asNewDrawing) {
        // Filled apart from the open drawing and handed over only when that worked, so a failure
        // here leaves the open one in place.
        auto d = std::make_unique<Drawing>();
        if (!Guarded([&] { return cad::AddToDrawing(file, *d), true; }, error))
            return false;
        m_window.AdoptDrawing(std::move(d), path);
    } else {
        // One undo step takes the whole import back.
        Host& host = m_window.GetHost();
        // The highest serial has to be read before anything is added, since it marks where the
        // import's entities begin. With 41 as the last one, those after 41 belong to this undo
        // step. An empty drawing gives 0.
        const uint64_t last =
            host.GetDrawing().Entities().empty() ? 0 : host.GetDrawing().Entities().rbegin()->first;
        cad::AddToDrawing(file, host.GetDrawing());
        host.JournalAdditions("Import " + std::filesystem::path(path).filename().string(), last);
        m_window.View().RequestFit();
        m_window.DrawingChanged();
    }
    return true;
}

// Gathers the notes on the file into one message. When the reader suggests another scale, the
// notes and the question about the unit share one dialog, so the user is stopped once.
void CadActions::TellAboutImport(cad::ImportedFile& file)
{
    QStringList notes;
    if (!file.failedParts.empty()) {
        QString list;
        for (const std::string& f : file.failedParts)
            list += "\n" + QString::fromLocal8Bit(f.c_str());
        notes << tr("These parts could not be meshed and were left out:%1").arg(list);
    }
    for (const std::string& w : file.warnings)
        notes << QString::fromLocal8Bit(w.c_str());
    // A scale of 1 means the lengths are taken as read and there is nothing to ask.
    if (file.suggestedScale == 1) {
        if (!notes.isEmpty())
            m_window.ShowError(notes.join("\n\n"));
        return;
    }
    // A model of an unlikely size: offer the unit that gives it a likely one.
    const QString unit = QString::fromLatin1(file.suggestedUnit.c_str());
    const QString question = notes.join("\n\n") + "\n\n" + tr("Read its lengths as %1?").arg(unit);
    std::fprintf(stderr, "ostrana-host: %s\n", question.toLocal8Bit().constData());
    // Saying no only keeps the lengths as they are; the import goes on either way.
    if (!m_window.Ask(question))
        return;
    std::string error;
    // A failed rescale is reported but does not stop the import.
    if (!cad::Rescale(file, file.suggestedScale, &error))
        m_window.ShowError(
            tr("The model stays in millimetres: %1").arg(QString::fromLocal8Bit(error.c_str())));
}

// The suffix alone decides the format, whichever menu entry or caller the path came from. Any
// suffix but those named in the message is refused before a writer is called.
bool CadActions::ExportFile(const std::string& path, std::string* error)
{
    const Drawing& d = m_window.GetHost().GetDrawing();
    // What the view shows is written: the run's state, a work view, or the model.
    const DrawnState drawn = CaptureDrawnState(m_window.GetHost(), m_window.View().ShownWorkView());
    cad::ExportOptions options;
    // Only a pointer is passed on, so the captured state has to live until the export has
    // returned.
    options.drawn = &drawn;
    switch (cad::FormatOf(path)) {
    case cad::Format::Step:
        return Guarded([&] { return cad::ExportStep(d, path, error, options); }, error);
    case cad::Format::Gltf:
        return Guarded([&] { return cad::ExportGltf(d, path, error, options); }, error);
    default:
        if (error)
            *error = "cannot write \"" + path + "\": export writes STEP (.step, .stp) or glTF (.glb, .gltf)";
        return false;
    }
}

void CadActions::AskImport()
{
    if (m_window.Busy())
        return;
    QString path;
    m_window.GetHost().RunModal([&] {
        path = QFileDialog::getOpenFileName(&m_window, tr("Import"), m_window.FileDialogFolder(),
                                            QString::fromLatin1(cad::ImportFilter()));
    });
    if (path.isEmpty())
        return;
    std::string error;
    // The file joins the open drawing. A false result with an empty message is a cancel and stays
    // silent.
    if (!ImportFile(path.toLocal8Bit().toStdString(), false, &error) && !error.empty())
        m_window.ShowError(QString::fromLocal8Bit(error.c_str()));
}

void CadActions::AskExport(bool step)
{
    // During a module's run the state on the screen is written; a pick the module waits for has
    // to end first (the file dialog would take the clicks meant for it).
    if (m_window.GetInteraction().Waiting()) {
        ReportRefused(m_window, tr("The export waits until the pick the module asked for is finished or "
                                   "cancelled (Enter or Escape in the view)."));
        return;
    }
    QString path;
    m_window.GetHost().RunModal([&] {
        QFileDialog dialog(&m_window, step ? tr("Export STEP") : tr("Export glTF"),
                           m_window.FileDialogFolder(),
                           step ? tr("STEP files (*.step *.stp)") : tr("glTF files (*.glb *.gltf)"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // Gives a name typed without a suffix the one ExportFile needs to choose a writer: "frame"
        // becomes "frame.step" or "frame.glb". A suffix the user types is kept and decides the
        // format, even against the menu entry chosen.
        dialog.setDefaultSuffix(step ? QStringLiteral("step") : QStringLiteral("glb"));
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            path = dialog.selectedFiles().first();
    });
    if (path.isEmpty())
        return;
    std::string error;
    if (!ExportFile(path.toLocal8Bit().toStdString(), &error))
        ReportRefused(m_window, QString::fromLocal8Bit(error.c_str()));
    else
        ReportWritten(m_window, path);
}

// Handles drags and drops on the main window only. Returning true ends the event here; all other
// events return false and go their usual way.
bool CadActions::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != &m_window)
        return false;
    // Gives the path of a drop that can be used, or an empty string: exactly one file, on this
    // machine, and either a drawing or a CAD file. Drag and drop events share it, so what the
    // pointer promises is what the drop takes.
    auto localFile = [](const QMimeData* data) {
        if (!data || !data->hasUrls() || data->urls().size() != 1 || !data->urls()[0].isLocalFile())
            return std::string();
        std::string path = data->urls()[0].toLocalFile().toLocal8Bit().toStdString();
        // Compared in lower case, so "PART.PRT" counts as a drawing too.
        const bool drawing = QFileInfo(QString::fromLocal8Bit(path.c_str())).suffix().toLower() == "prt";
        return drawing || cad::IsCadFile(path) ? path : std::string();
    };
    if (event->type() == QEvent::DragEnter) {
        auto* e = static_cast<QDragEnterEvent*>(event);
        // Left unaccepted, the drag shows the user that the file cannot be dropped here.
        if (!localFile(e->mimeData()).empty())
            e->acceptProposedAction();
        return true;
    }
    if (event->type() == QEvent::Drop) {
        auto* e = static_cast<QDropEvent*>(event);
        const std::string path = localFile(e->mimeData());
        if (path.empty())
            return true;
        e->acceptProposedAction();
        // A drawing opens; a CAD file joins the open drawing, or opens when the drawing is empty.
        std::string error;
        bool ok = true;
        // With three entities in the drawing, "a.step" is added to them; with none, it is opened
        // like "b.prt". While the window is busy neither happens, and because ok stays true no
        // message appears.
        if (cad::IsCadFile(path) && m_window.GetHost().GetDrawing().Count() > 0) {
            if (!m_window.Busy())
                ok = ImportFile(path, false, &error);
        } else if (!m_window.Busy() && m_window.MaySetDrawingAside()) {
            // Busy is tested first, so the question about the open drawing comes up only when the
            // file could really be opened.
            ok = m_window.OpenFile(path, &error);
        }
        if (!ok && !error.empty())
            m_window.ShowError(QString::fromLocal8Bit(error.c_str()));
        return true;
    }
    return false;
}

} // namespace ostrana
