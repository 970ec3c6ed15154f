#include "host/app/output/OutputExports.h"

#include "host/app/HostWindow.h"
#include "host/app/output/AnimatedGltf.h"
#include "host/app/output/WebPage.h"
#include "host/core/AtomicFile.h"

#include <QFileInfo>

namespace ostrana {

bool CollectRunStates(HostWindow& window, RunStates& states, std::string* error)
{
    std::string why;
    if (SampleRunStates(window, states, &why))
        return true;
    if (window.GetHost().Modules().empty()) {
        states = RestingStates(window);
        return true;
    }
    if (why.find("not open") != std::string::npos && window.RunModuleCommand() == 0 &&
        SampleRunStates(window, states, &why))
        return true;
    if (error)
        *error = why;
    return false;
}

std::string DrawingTitle(const HostWindow& window)
{
    const std::string& name = const_cast<HostWindow&>(window).GetHost().GetDrawing().FileName();
    return name.empty() ? std::string("Untitled")
                        : QFileInfo(QString::fromLocal8Bit(name.c_str())).completeBaseName().toStdString();
}

bool ExportAnimatedGltf(HostWindow& window, const RunStates& states, const std::string& path,
                        std::string* error)
{
    Host& host = window.GetHost();
    AnimatedGltfOptions options;
    options.title = DrawingTitle(window);
    const std::string bytes = AnimatedGlb(host.GetDrawing(), host.GetPalette(), states, options);
    return AtomicFile::Write(path, bytes, error) == SaveResult::Written;
}

bool ExportWebPage(HostWindow& window, const RunStates& states, const std::string& path, std::string* error)
{
    Host& host = window.GetHost();
    const std::string page = WebPage(host.GetDrawing(), host.GetPalette(), host.GetDrawing().GetCamera(),
                                     states, DrawingTitle(window));
    return AtomicFile::Write(path, page, error) == SaveResult::Written;
}

} // namespace ostrana
