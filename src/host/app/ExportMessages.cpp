/*
 * Tells the user how an export ended: a status bar line for eight seconds either way, then a
 * message box for a written file or HostWindow::ShowError for a refusal.
 */
#include "host/app/ExportMessages.h"

#include "host/app/HostWindow.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QStatusBar>
#include <QUrl>
#include <cstdio>

namespace ostrana {

QString WrittenText(const QString& path)
{
    return QObject::tr("Wrote %1").arg(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()));
}

void ReportWritten(HostWindow& window, const QString& path)
{
    const QString text = WrittenText(path);
    window.statusBar()->showMessage(text, 8000);
    // A quiet window must not wait on a dialog, so it prints the line and returns.
    if (window.Quiet()) {
        std::printf("ostrana-host: %s\n", text.toLocal8Bit().constData());
        return;
    }
    window.GetHost().RunModal([&] {
        QMessageBox box(QMessageBox::Information, QObject::tr("Export"), text, QMessageBox::Ok, &window);
        QPushButton* show = box.addButton(QObject::tr(ShowInFolderText), QMessageBox::ActionRole);
        box.exec();
        // Any button closes the box, so the folder is opened only after exec() has returned.
        if (box.clickedButton() == show)
            QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
    });
}

void ReportRefused(HostWindow& window, const QString& why)
{
    window.statusBar()->showMessage(why, 8000);
    window.ShowError(why);
}

} // namespace ostrana
