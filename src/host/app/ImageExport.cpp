/*
 * Renders what the view shows into a PNG file of a chosen size. ExportImage checks the request,
 * works on its own copies of look and camera, and writes the picture through a FileSet whose
 * Commit comes last. ExportImageInteractively gathers the options in two dialogs and ends in the
 * same function, while TurnCamera turns a direction's name into a camera position.
 */
#include "host/app/ImageExport.h"

#include "host/core/AtomicFile.h"

#include "host/app/DrawingView.h"
#include "host/app/ExplodeLineOverlay.h"
#include "host/app/FrameSink.h"
#include "host/app/Framing.h"
#include "host/app/StandardViews.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QPainter>
#include <QSpinBox>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace ostrana {

bool ExportImage(Host& host, DrawingView& view, const std::string& path, const ImageExportOptions& options,
                 std::string* error)
{
    auto fail = [&](const std::string& reason) {
        if (error)
            *error = CannotWrite(path, reason);
        return false;
    };
    // Checked before anything is rendered, and without regard to case: "a.PNG" passes.
    if (QFileInfo(QString::fromLocal8Bit(path.c_str())).suffix().toLower() != "png")
        return fail("unknown extension (use png)");
    // QSize counts as empty when either side is below 1, so a request for 0 x 500 takes the view's
    // size as a whole.
    const QSize size = options.size.isEmpty() ? view.size() : options.size;
    if (size.width() < 1 || size.height() < 1 || size.width() > Renderer::MaxImageSide ||
        size.height() > Renderer::MaxImageSide)
        return fail("a picture is 1 to " + std::to_string(Renderer::MaxImageSide) + " pixels a side");

    PictureLook look = options.look;
    if (options.transparent)
        look.background = Background::Transparent;
    PictureContent content;
    content.workView = view.ShownWorkView();
    // A copy: fitting changes the picture's camera and leaves the view where it is.
    Camera camera = view.ViewedCamera();
    // The cast keeps the fraction: 1920 x 1080 gives about 1.78, where integer division would give
    // 1.
    if (options.fit)
        FitCamera(camera, DrawnPoints(host, content.workView), double(size.width()) / size.height(),
                  look.margin);
    content.camera = &camera;
    if (options.cameraUsed)
        *options.cameraUsed = camera;
    QImage picture = RenderPicture(view, size, look, content);
    if (picture.isNull())
        return fail("not enough memory for a picture of " + std::to_string(size.width()) + " x " +
                    std::to_string(size.height()));

    FileSet set;
    // Begin and Commit receive error themselves, so their message is not wrapped by fail.
    if (!set.Begin(path, error))
        return false;
    std::string reason;
    if (!WritePng(picture, set.Scratch(set.Target()), &reason))
        return fail(reason);
    return set.Commit(error);
}

// Names match exactly, in lower case: "top" is known, "Top" is not. An unknown name leaves the
// camera untouched.
bool TurnCamera(Camera& camera, const std::string& name)
{
    static const struct {
        const char* name;
        StandardView view;
    } names[] = {{"iso", StandardView::Isometric}, {"front", StandardView::Front},
                 {"back", StandardView::Back},     {"left", StandardView::Left},
                 {"right", StandardView::Right},   {"top", StandardView::Top},
                 {"bottom", StandardView::Bottom}};
    for (const auto& n : names)
        if (name == n.name) {
            TurnToStandardView(camera, n.view);
            return true;
        }
    return false;
}

bool ExportImageInteractively(Host& host, DrawingView& view, QWidget* parent, const QString& folder,
                              std::string* error, std::string* written)
{
    QString path;
    ImageExportOptions options;
    bool accepted = false;
    host.RunModal([&] {
        path = QFileDialog::getSaveFileName(parent, QObject::tr("Export Image"), folder,
                                            QObject::tr("PNG pictures (*.png)"));
        if (path.isEmpty())
            return;
        // "pump" becomes "pump.png"; "pump.jpg" stays as typed and is refused by ExportImage.
        if (QFileInfo(path).suffix().isEmpty())
            path += ".png";
        QDialog dialog(parent);
        dialog.setWindowTitle(QObject::tr("Image Size"));
        auto* form = new QFormLayout(&dialog);
        auto* width = new QSpinBox(&dialog);
        auto* height = new QSpinBox(&dialog);
        // The range has to come before the values: a spin box starts with a maximum of 99 and
        // would cut the view's width down to that.
        for (QSpinBox* box : {width, height})
            box->setRange(16, Renderer::MaxImageSide);
        width->setValue(view.width());
        height->setValue(view.height());
        auto* background = new QComboBox(&dialog);
        background->addItems({QObject::tr("White"), QObject::tr("Transparent"), QObject::tr("Gradient")});
        auto* fit = new QCheckBox(QObject::tr("Fit what is drawn into the picture"), &dialog);
        fit->setChecked(view.ShownWorkView() != nullptr); // a work view's picture is centred
        form->addRow(QObject::tr("Width (pixels)"), width);
        form->addRow(QObject::tr("Height (pixels)"), height);
        form->addRow(QObject::tr("Background"), background);
        form->addRow(fit);
        auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
        QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
        QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
        form->addRow(buttons);
        accepted = dialog.exec() == QDialog::Accepted;
        options.size = QSize(width->value(), height->value());
        // The list's order must follow the values of Background, since the index is cast directly.
        options.look.background = static_cast<Background>(background->currentIndex());
        options.fit = fit->isChecked();
    });
    if (!accepted) {
        if (error)
            error->clear();
        return false;
    }
    // Set before the export, so it holds the path even when writing fails.
    if (written)
        *written = path.toLocal8Bit().toStdString();
    return ExportImage(host, view, path.toLocal8Bit().toStdString(), options, error);
}

} // namespace ostrana
