#include "host/app/output/OutputMenu.h"

#include "host/app/HostWindow.h"
#include "host/app/output/OutputExports.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QStatusBar>
#include <functional>

namespace ostrana {

namespace {

using Writer = std::function<bool(HostWindow&, const RunStates&, const std::string&, std::string*)>;

QString StartFolder(HostWindow& window)
{
    const std::string& name = window.GetHost().GetDrawing().FileName();
    return name.empty() ? window.DocumentFolder()
                        : QFileInfo(QString::fromLocal8Bit(name.c_str())).absolutePath();
}

void Export(HostWindow& window, const QString& title, const QString& filter, const QString& suffix,
            const Writer& write)
{
    QString path;
    window.GetHost().RunModal([&] {
        path = QFileDialog::getSaveFileName(&window, title, StartFolder(window), filter);
        if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty())
            path += "." + suffix;
    });
    if (path.isEmpty())
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    RunStates states;
    std::string error;
    const std::string file = path.toLocal8Bit().toStdString();
    const bool ok = CollectRunStates(window, states, &error) && write(window, states, file, &error);
    QApplication::restoreOverrideCursor();
    if (ok)
        window.statusBar()->showMessage(QObject::tr("Wrote %1").arg(path), 5000);
    else
        window.ShowError(QString::fromLocal8Bit(error.c_str()));
}

} // namespace

void AddOutputMenu(HostWindow& window, QMenu* exportMenu)
{
    exportMenu->addSeparator();
    exportMenu->addAction(QObject::tr("Animated &glTF..."), &window, [&window] {
        Export(window, QObject::tr("Export Animated glTF"), QObject::tr("glTF binary (*.glb)"), "glb",
               ExportAnimatedGltf);
    });
    exportMenu->addAction(QObject::tr("&Web page..."), &window, [&window] {
        Export(window, QObject::tr("Export Web Page"), QObject::tr("Web page (*.html)"), "html",
               ExportWebPage);
    });
}

} // namespace ostrana
