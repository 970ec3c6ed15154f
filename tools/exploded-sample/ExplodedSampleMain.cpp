// ostrana-exploded-sample OUT: writes samples/gearbox-exploded.prt, the gearbox with explode data
// made by the module itself (ExplodedGearbox.h). A program of its own: it links the module and Qt,
// which the other sample generator has no use for.
#include "host/core/Host.h"
#include "ExplodedGearbox.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdlib>
#include <iostream>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: ostrana-exploded-sample OUT\n";
        return 2;
    }
    // The module needs an application object and makes local files in the current directory: both
    // only for the time it works.
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    const QString target = QFileInfo(QString::fromLocal8Bit(argv[1])).absoluteFilePath();
    QTemporaryDir folder;
    const QString previous = QDir::currentPath();
    if (!folder.isValid() || !QDir::setCurrent(folder.path())) {
        std::cerr << "ostrana-exploded-sample: no working folder\n";
        return 1;
    }
    int rc = 0;
    {
        ostrana::Host host;
        std::string error;
        if (!ostrana::MakeExplodedGearbox(host, &error) ||
            host.WriteDrawing(target.toLocal8Bit().toStdString(), &error) != ostrana::SaveResult::Written) {
            std::cerr << "ostrana-exploded-sample: " << error << "\n";
            rc = 1;
        }
    }
    QDir::setCurrent(previous);
    return rc;
}
