/*
 * Builds entries of the export menu and leads each from its questions to its result. The animation
 * and the film ask for a path and then for options inside the host's RunModal, and an empty path
 * afterwards means that either step was cancelled. The animation then arms a recorder and returns,
 * and the recorder's signals drive a progress dialog while the user plays the module's run. The
 * film is instead made before its function returns, with a callback that keeps its progress dialog
 * responding.
 */
#include "host/app/ExportMenu.h"

#include "host/app/AnimationRecorder.h"
#include "host/app/ExportMessages.h"
#include "host/app/Film.h"
#include "host/app/HostWindow.h"
#include "host/app/ImageExport.h"
#include "host/app/ModuleDriver.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QMenu>
#include <QProgressDialog>
#include <QSpinBox>
#include <QStatusBar>

namespace ostrana {

namespace {

// File dialogs start beside the drawing's file. A drawing without a file name has no folder of its
// own, so the window's document folder stands in.
QString StartFolder(HostWindow& window)
{
    const std::string& name = window.GetHost().GetDrawing().FileName();
    return name.empty() ? window.DocumentFolder()
                        : QFileInfo(QString::fromLocal8Bit(name.c_str())).absolutePath();
}

// The film's size and pace; false when cancelled.
bool AskFilmOptions(QWidget* parent, AnimationRecorder::Options& options)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QObject::tr("Animation"));
    auto* form = new QFormLayout(&dialog);
    auto* width = new QSpinBox(&dialog);
    auto* height = new QSpinBox(&dialog);
    auto* rate = new QSpinBox(&dialog);
    // The range has to come before the value, because a spin box clamps: in its default range of 0
    // to 99 a width of 1280 would become 99. A view wider than 4096 pixels starts at 4096.
    for (QSpinBox* box : {width, height})
        box->setRange(16, 4096);
    width->setValue(options.size.width());
    height->setValue(options.size.height());
    rate->setRange(1, 120);
    rate->setValue(options.framesPerSecond);
    form->addRow(QObject::tr("Width (pixels)"), width);
    form->addRow(QObject::tr("Height (pixels)"), height);
    form->addRow(QObject::tr("Frames per second"), rate);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);
    // The options are written only after OK, so a cancelled dialog leaves them as they were.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    options.size = QSize(width->value(), height->value());
    options.framesPerSecond = rate->value();
    return true;
}

void ExportAnimation(HostWindow& window, AnimationRecorder& recorder)
{
    // One recorder serves all recordings of this menu, so a second cannot be set up while the
    // first waits for its run.
    if (recorder.Armed()) {
        window.statusBar()->showMessage(QObject::tr("A recording is waiting already"), 3000);
        return;
    }
    AnimationRecorder::Options options;
    options.size = window.View().size();
    QString path;
    window.GetHost().RunModal([&] {
        QString filter;
        path = QFileDialog::getSaveFileName(
            &window, QObject::tr("Export Animation"), StartFolder(window),
            QObject::tr("MP4 video, H.264 (*.mp4);;WebM video, VP9 (*.webm);;PNG sequence (*.png)"), &filter);
        if (path.isEmpty())
            return;
        // A typed suffix wins over the chosen filter. Without one the filter decides: film with
        // the WebM filter becomes film.webm, and MP4 is the fallback.
        if (QFileInfo(path).suffix().isEmpty())
            path += filter.contains("webm") ? ".webm" : filter.contains("png") ? ".png" : ".mp4";
        // Clearing the path is how a cancel in the second dialog reaches the test after the
        // lambda.
        if (!AskFilmOptions(&window, options))
            path.clear();
    });
    if (path.isEmpty())
        return;
    options.path = path.toLocal8Bit().toStdString();
    std::string error;
    if (!recorder.Arm(options, &error)) {
        window.ShowError(QString::fromLocal8Bit(error.c_str()));
        return;
    }
    // Not modal: the module's dialog stays usable, its play button starts what is recorded.
    auto* progress = new QProgressDialog(QObject::tr("Recording the next run: press play in the module"),
                                         QObject::tr("Cancel"), 0, recorder.FramesWanted(), &window);
    progress->setWindowModality(Qt::NonModal);
    // By default the dialog resets and hides itself at its maximum. It has to stay until Finished,
    // which also brings the result.
    progress->setAutoClose(false);
    progress->setAutoReset(false);
    progress->setMinimumDuration(0);
    progress->show();
    // The dialog is the receiver here and for Finished, so these connections go with it and the
    // next recording's signals do not reach an old dialog.
    QObject::connect(&recorder, &AnimationRecorder::Progress, progress, [progress](int frames, int total) {
        progress->setLabelText(QObject::tr("Recording: frame %1 of %2").arg(frames).arg(total));
        progress->setValue(frames);
    });
    QObject::connect(progress, &QProgressDialog::canceled, &recorder, &AnimationRecorder::Cancel);
    QObject::connect(&recorder, &AnimationRecorder::Finished, progress,
                     [&window, progress](bool written, const QString& text) {
                         // Cuts the dialog's canceled signal off from the recorder before the
                         // dialog goes, so closing it late cannot cancel a recording armed since.
                         progress->disconnect();
                         progress->hide();
                         // Deleted later, because this lambda is still running as a slot of the
                         // dialog's own connection.
                         progress->deleteLater();
                         if (written)
                             ReportWritten(window, text);
                         else if (!text.isEmpty())
                             ReportRefused(window, text);
                     });
}

// The film's size, pace, length, turn and way back; false when cancelled.
bool AskFilmOptions(QWidget* parent, FilmOptions& options)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(QObject::tr("Film of the Explosion"));
    auto* form = new QFormLayout(&dialog);
    auto* width = new QSpinBox(&dialog);
    auto* height = new QSpinBox(&dialog);
    auto* rate = new QSpinBox(&dialog);
    for (QSpinBox* box : {width, height})
        box->setRange(16, 4096);
    width->setValue(options.size.width());
    height->setValue(options.size.height());
    rate->setRange(1, 120);
    rate->setValue(options.framesPerSecond);
    auto* seconds = new QDoubleSpinBox(&dialog);
    seconds->setRange(0.5, 600);
    seconds->setValue(options.seconds);
    auto* orbit = new QDoubleSpinBox(&dialog);
    // Here too the range comes first: with the default lower limit of 0, a turn of -90 degrees
    // would start as 0.
    orbit->setRange(-720, 720);
    orbit->setValue(options.orbitDegrees);
    auto* ease = new QCheckBox(QObject::tr("Slow start and end"), &dialog);
    ease->setChecked(options.ease);
    auto* assemble = new QCheckBox(QObject::tr("Assemble again at the end"), &dialog);
    assemble->setChecked(options.assemble);
    auto* background = new QComboBox(&dialog);
    // The order must match the values of Background, since the chosen index is cast to it below:
    // Transparent is index 1 and picks the enumerator of value 1.
    background->addItems({QObject::tr("White"), QObject::tr("Transparent"), QObject::tr("Gradient")});
    form->addRow(QObject::tr("Width (pixels)"), width);
    form->addRow(QObject::tr("Height (pixels)"), height);
    form->addRow(QObject::tr("Frames per second"), rate);
    form->addRow(QObject::tr("Explosion (seconds)"), seconds);
    form->addRow(QObject::tr("Turn about the up axis (degrees)"), orbit);
    form->addRow(QObject::tr("Background"), background);
    form->addRow(ease);
    form->addRow(assemble);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    form->addRow(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    options.size = QSize(width->value(), height->value());
    options.framesPerSecond = rate->value();
    options.seconds = seconds->value();
    options.orbitDegrees = orbit->value();
    options.ease = ease->isChecked();
    options.assemble = assemble->isChecked();
    options.look.background = static_cast<Background>(background->currentIndex());
    return true;
}

// A film of the whole explosion, made at once from the module's states (its dialog is opened
// when it is not), with its progress and Cancel.
void ExportFilm(HostWindow& window)
{
    // Tested before a dialog opens, so that the user does not choose a file and options for a film
    // that is then refused.
    if (window.GetHost().InDynamicLoop() || window.GetInteraction().Waiting()) {
        ReportRefused(window, QObject::tr("A film walks the module's run through every state: stop the run "
                                          "(or finish the pick) first."));
        return;
    }
    if (window.GetHost().Modules().empty()) {
        ReportRefused(window, QObject::tr("A film shows the explosion of a module: no module is loaded."));
        return;
    }
    FilmOptions options;
    options.size = window.View().size();
    QString path;
    window.GetHost().RunModal([&] {
        QString filter;
        path = QFileDialog::getSaveFileName(
            &window, QObject::tr("Film of the Explosion"), StartFolder(window),
            QObject::tr("MP4 video, H.264 (*.mp4);;WebM video, VP9 (*.webm);;PNG sequence (*.png)"), &filter);
        if (path.isEmpty())
            return;
        if (QFileInfo(path).suffix().isEmpty())
            path += filter.contains("webm") ? ".webm" : filter.contains("png") ? ".png" : ".mp4";
        if (!AskFilmOptions(&window, options))
            path.clear();
    });
    if (path.isEmpty())
        return;
    // The module's command starts only after the questions are answered, so a cancel does not
    // start it.
    if (!ModuleDialog(&window))
        window.RunModuleCommand();
    options.path = path.toLocal8Bit().toStdString();
    std::string error;
    // Declared outside the block, whose end takes the progress dialog down before the result is
    // reported.
    bool made = false;
    {
        // Not a modal dialog of the host's: the module's run goes on under it.
        QProgressDialog progress(QObject::tr("Making the film"), QObject::tr("Cancel"), 0, 1, &window);
        progress.setWindowModality(Qt::NonModal);
        progress.setMinimumDuration(300);
        made = MakeFilm(
            window, options,
            [&](int done, int total) {
                // The total arrives with the callback, so the range of 0 to 1 given above is
                // replaced here, before the value that has to lie within it.
                progress.setMaximum(total);
                progress.setValue(done);
                progress.setLabelText(QObject::tr("Film: frame %1 of %2").arg(done).arg(total));
                // A dialog that is not modal handles no events in setValue, so without this call a
                // click on Cancel would not be noticed while the film is made. The callback's
                // false then passes the cancel on to MakeFilm.
                QApplication::processEvents();
                return !progress.wasCanceled();
            },
            &error);
    }
    if (made)
        ReportWritten(window, path);
    else if (!error.empty())
        ReportRefused(window, QString::fromLocal8Bit(error.c_str()));
}

} // namespace

QMenu* AddExportMenu(HostWindow& window, QMenu* fileMenu)
{
    // Other exports (CAD files) may have made the submenu already: pictures and films join them.
    QMenu* menu = nullptr;
    // Compares translated titles, so the submenu is found only if it was titled with the same
    // translation. With several matches the last one is used.
    for (QAction* a : fileMenu->actions())
        if (a->menu() && a->menu()->title() == QObject::tr("&Export"))
            menu = a->menu();
    if (menu) {
        menu->addSeparator();
    } else {
        menu = fileMenu->addMenu(QObject::tr("&Export"));
    }
    menu->setObjectName("exportMenu");
    menu->addAction(QObject::tr("&Image..."), &window, [&window] {
        std::string error, path;
        if (ExportImageInteractively(window.GetHost(), window.View(), &window, StartFolder(window), &error,
                                     &path))
            ReportWritten(window, QString::fromLocal8Bit(path.c_str()));
        else if (!error.empty())
            ReportRefused(window, QString::fromLocal8Bit(error.c_str()));
    });
    menu->addAction(QObject::tr("&Film of the Explosion..."), &window, [&window] { ExportFilm(window); });
    // Made once, with the menu. The entry's lambda keeps the pointer, so the recorder has to live
    // as long as the entry can be chosen.
    auto* recorder = new AnimationRecorder(window.GetHost(), window.View(), &window);
    recorder->setObjectName("animationRecorder");
    menu->addAction(QObject::tr("&Animation..."), &window,
                    [&window, recorder] { ExportAnimation(window, *recorder); });
    return menu;
}

} // namespace ostrana
