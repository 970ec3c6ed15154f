// ostrana-samples gearbox OUT      writes the gearbox sample
// ostrana-samples grid N OUT       writes an assembly of N bodies (for trying large drawings)
// ostrana-samples gearbox-step OUT writes the gearbox as a STEP assembly of solids
// ostrana-samples gearbox-exploded OUT   the gearbox with explode data made by the module
#include "host/cad/GearboxStep.h"
#include "host/core/DrawingFile.h"
#include "host/core/Host.h"
#include "host/core/SampleAssembly.h"
#include "host/tools/ExplodedGearbox.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sys/personality.h>
#include <unistd.h>

namespace {

// The module needs an application object and makes local files in the current directory: both
// only for the time it works.
int WriteExplodedGearbox(int argc, char** argv, const char* out)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    const QString target = QFileInfo(QString::fromLocal8Bit(out)).absoluteFilePath();
    QTemporaryDir folder;
    const QString previous = QDir::currentPath();
    if (!folder.isValid() || !QDir::setCurrent(folder.path())) {
        std::cerr << "ostrana-samples: no working folder\n";
        return 1;
    }
    int rc = 0;
    {
        ostrana::Host host;
        std::string error;
        if (!ostrana::MakeExplodedGearbox(host, &error)) {
            std::cerr << "ostrana-samples: " << error << "\n";
            rc = 1;
        } else if (host.WriteDrawing(target.toLocal8Bit().toStdString(), &error) !=
                   ostrana::SaveResult::Written) {
            std::cerr << "ostrana-samples: " << error << "\n";
            rc = 1;
        }
    }
    QDir::setCurrent(previous);
    return rc;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "gearbox-exploded") == 0)
        return WriteExplodedGearbox(argc, argv, argv[2]);
    std::unique_ptr<ostrana::Drawing> d;
    const char* out = nullptr;
    if (argc == 3 && std::strcmp(argv[1], "gearbox-step") == 0) {
        // The STEP writer orders colour styles by the shapes' addresses: run again with the
        // address layout fixed, so that the file comes out the same every time.
        const int persona = personality(0xffffffff);
        if (persona != -1 && !(persona & ADDR_NO_RANDOMIZE) && personality(persona | ADDR_NO_RANDOMIZE) != -1)
            execv("/proc/self/exe", argv);
        std::string error;
        if (!ostrana::cad::WriteGearboxStep(argv[2], &error)) {
            std::cerr << "ostrana-samples: " << error << "\n";
            return 1;
        }
        return 0;
    }
    if (argc == 3 && std::strcmp(argv[1], "gearbox") == 0) {
        d = ostrana::SampleAssembly::Gearbox();
        out = argv[2];
    } else if (argc == 4 && std::strcmp(argv[1], "grid") == 0 && std::atol(argv[2]) > 0) {
        d = ostrana::SampleAssembly::Grid(static_cast<size_t>(std::atol(argv[2])));
        out = argv[3];
    } else {
        std::cerr << "usage: ostrana-samples gearbox OUT | gearbox-exploded OUT | gearbox-step OUT | grid N OUT\n";
        return 2;
    }
    std::string error;
    if (ostrana::DrawingFile::Save(out, *d, &error) != ostrana::SaveResult::Written) {
        std::cerr << "ostrana-samples: " << error << "\n";
        return 1;
    }
    return 0;
}
