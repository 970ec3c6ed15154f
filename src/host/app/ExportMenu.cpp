#include "host/app/ExportMenu.h"

#include "host/app/AnimationRecorder.h"
#include "host/app/HostWindow.h"
#include "host/app/ImageExport.h"

#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QMenu>
#include <QProgressDialog>
#include <QSpinBox>
#include <QStatusBar>

namespace ostrana {

namespace {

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
    if (dialog.exec() != QDialog::Accepted)
        return false;
    options.size = QSize(width->value(), height->value());
    options.framesPerSecond = rate->value();
    return true;
}

void ExportAnimation(HostWindow& window, AnimationRecorder& recorder)
{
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
        if (QFileInfo(path).suffix().isEmpty())
            path += filter.contains("webm") ? ".webm" : filter.contains("png") ? ".png" : ".mp4";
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
    progress->setAutoClose(false);
    progress->setAutoReset(false);
    progress->setMinimumDuration(0);
    progress->show();
    QObject::connect(&recorder, &AnimationRecorder::Progress, progress, [progress](int frames, int total) {
        progress->setLabelText(QObject::tr("Recording: frame %1 of %2").arg(frames).arg(total));
        progress->setValue(frames);
    });
    QObject::connect(progress, &QProgressDialog::canceled, &recorder, &AnimationRecorder::Cancel);
    QObject::connect(&recorder, &AnimationRecorder::Finished, progress,
                     [&window, progress](bool written, const QString& text) {
                         progress->disconnect();
                         progress->hide();
                         progress->deleteLater();
                         if (written)
                             window.statusBar()->showMessage(QObject::tr("Wrote %1").arg(text), 5000);
                         else if (!text.isEmpty())
                             window.ShowError(text);
                     });
}

} // namespace

QMenu* AddExportMenu(HostWindow& window, QMenu* fileMenu)
{
    // Other exports (CAD files) may have made the submenu already: pictures and films join them.
    QMenu* menu = nullptr;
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
        std::string error;
        if (!ExportImageInteractively(window.GetHost(), window.View(), &window, StartFolder(window),
                                      &error) &&
            !error.empty())
            window.ShowError(QString::fromLocal8Bit(error.c_str()));
    });
    auto* recorder = new AnimationRecorder(window.GetHost(), window.View(), &window);
    recorder->setObjectName("animationRecorder");
    menu->addAction(QObject::tr("&Animation..."), &window,
                    [&window, recorder] { ExportAnimation(window, *recorder); });
    return menu;
}

} // namespace ostrana
