// The frame of a benchmark program that opens windows: offscreen, at the dialog units' 96 dpi, with
// a per-user profile of its own; the application object made before anything else, message boxes
// and the save dialog answered without a window, the module's dialog registered. `finish` runs
// after the benchmarks and before the application goes (windows must go first).
#pragma once

#include "platform/framework/TestResponder.h"
#include "splinta/ui/DlgExplodeData.h"
#include "support/TempFolder.h"

#include <QByteArray>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

namespace benchhost {

template <class Application>
int RunOffscreenBenchmarks(int argc, char** argv, const std::function<void()>& finish)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    qputenv("QT_FONT_DPI", "96");
    support::TempFolder profile("splinta-bench-profile");
    setenv("XDG_CONFIG_HOME", profile.Path().c_str(), 1);
    const std::filesystem::path start = std::filesystem::current_path();
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    Application app(qtArgc, qtArgv);
    fw::TestResponder responder;
    RegisterExplodeDataDialog();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    finish();
    std::filesystem::current_path(start);
    return 0;
}

} // namespace benchhost
