// ostrana-export IN.prt OUT.step|OUT.glb|OUT.gltf [--state PERCENT] [--variation NAME] [--module PATH]:
// writes the drawing's bodies as a STEP assembly or a glTF scene, with the drawing's assembly tree,
// names and colours; at their placements, or with --state where the module's explosion puts them
// at that percentage (of --variation, else the current one). For a state the module is loaded
// (../lib/Splinta.so beside this program unless --module says) and driven as its user would.
#include "host/app/ModuleDriver.h"
#include "host/cad/CadExport.h"
#include "host/cad/CadFormat.h"
#include "host/core/DrawingFile.h"
#include "host/core/DrawnState.h"
#include "host/core/Host.h"
#include "host/core/ScriptedInteraction.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>

namespace {

using namespace ostrana;

struct Arguments {
    std::string in, out, variation, module;
    std::optional<int> state;
};

bool Parse(int argc, char** argv, Arguments& a)
{
    std::vector<std::string> positional;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&](std::string& into) {
            if (i + 1 >= argc)
                return false;
            into = argv[++i];
            return !into.empty();
        };
        if (arg == "--state") {
            std::string text;
            int percent = 0;
            char tail = 0;
            if (!value(text) || std::sscanf(text.c_str(), "%d%c", &percent, &tail) != 1 || percent < 0 ||
                percent > 100) {
                std::cerr << "ostrana-export: --state needs a percentage of the explosion, 0 to 100\n";
                return false;
            }
            a.state = percent;
        } else if (arg == "--variation") {
            if (!value(a.variation))
                return false;
        } else if (arg == "--module") {
            if (!value(a.module))
                return false;
        } else if (!arg.empty() && arg[0] == '-') {
            std::cerr << "ostrana-export: unknown option " << arg << "\n";
            return false;
        } else {
            positional.push_back(arg);
        }
    }
    if (positional.size() != 2)
        return false;
    a.in = positional[0];
    a.out = positional[1];
    const cad::Format format = cad::FormatOf(a.out);
    return format == cad::Format::Step || format == cad::Format::Gltf;
}

std::string Absolute(const std::string& path)
{
    return QFileInfo(QString::fromLocal8Bit(path.c_str())).absoluteFilePath().toLocal8Bit().toStdString();
}

bool Write(const Drawing& d, const std::string& path, const DrawnState* drawn, std::string* error)
{
    cad::ExportOptions options;
    options.drawn = drawn;
    return cad::FormatOf(path) == cad::Format::Step ? cad::ExportStep(d, path, error, options)
                                                    : cad::ExportGltf(d, path, error, options);
}

// The module's state at the percentage: the module opens its dialog on the drawing, its run holds
// the state while it is taken, and its Close ends it.
int ExportState(int argc, char** argv, const Arguments& a)
{
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C"); // modules print and parse numbers in the C library's format
    const std::string in = Absolute(a.in), out = Absolute(a.out);
    const std::string module =
        a.module.empty() ? (QCoreApplication::applicationDirPath() + "/../lib/Splinta.so").toStdString()
                         : Absolute(a.module);
    // Embedded files get their working files in a folder of this process, its current directory.
    QTemporaryDir folder(QDir::temp().filePath(QStringLiteral("ostrana-export-XXXXXX")));
    const QString previous = QDir::currentPath();
    if (!folder.isValid() || !QDir::setCurrent(folder.path())) {
        std::cerr << "ostrana-export: cannot use a working folder\n";
        return 1;
    }
    int rc = 1;
    {
        Host host(folder.path().toLocal8Bit().toStdString());
        ScriptedInteraction script;
        script.SetEventPump([] { QCoreApplication::processEvents(); });
        host.SetInteraction(&script);
        std::string error;
        DrawnState drawn;
        ModuleConnection* connection = nullptr;
        if (!host.OpenDrawing(in, &error) || !(connection = host.LoadModule(module, &error))) {
        } else if (connection->RunCommand() != 0 || !ModuleDialog()) {
            error = "the module's dialog did not open";
        } else if ((a.variation.empty() || SelectVariation(a.variation, &error)) &&
                   HoldRunAt(
                       host, a.state.value_or(0), [&] { drawn = CaptureDrawnState(host, nullptr); },
                       &error)) {
            if (Write(host.GetDrawing(), out, &drawn, &error))
                rc = 0;
        }
        PressModuleButton(control::Close);
        QCoreApplication::processEvents();
        host.SetInteraction(nullptr);
        if (rc != 0)
            std::cerr << "ostrana-export: " << error << "\n";
    }
    QDir::setCurrent(previous);
    return rc;
}

} // namespace

int main(int argc, char** argv)
{
    Arguments a;
    if (!Parse(argc, argv, a)) {
        std::cerr << "usage: ostrana-export IN.prt OUT.step|OUT.stp|OUT.glb|OUT.gltf [--state PERCENT] "
                     "[--variation NAME] [--module PATH]\n";
        return 2;
    }
    if (a.state || !a.variation.empty())
        return ExportState(argc, argv, a);
    std::string error;
    std::unique_ptr<Drawing> d = DrawingFile::Load(a.in, &error);
    if (!d) {
        std::cerr << "ostrana-export: " << error << "\n";
        return 1;
    }
    d->SetFileName(a.in);
    if (!Write(*d, a.out, nullptr, &error)) {
        std::cerr << "ostrana-export: " << error << "\n";
        return 1;
    }
    return 0;
}
