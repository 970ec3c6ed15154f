/*
 * Writes the files named on the command line, one after another, from a single set of states. The
 * view is applied first, because the web page and the sheets take the drawing's camera. The states
 * follow, then the variation, and only then the exports. A failed export doesn't stop the later
 * ones.
 */
#include "host/app/output/OutputHeadless.h"

#include "host/app/HeadlessOutput.h"
#include "host/app/HostWindow.h"
#include "host/app/output/OutputExports.h"

#include <cstdio>

namespace ostrana {

int ExportOutputsHeadless(HostWindow& window, const CommandLine& cl)
{
    if (!ApplyCommandLineView(window, cl, false))
        return 1;
    const OutputOptions& o = cl.output;
    RunStates states;
    std::string error;
    const bool run = !o.gltfAnimated.empty() || !o.web.empty() || !o.svg.empty() || !o.pdf.empty();
    if (!run)
        states = RestingStates(window); // the parts list needs no run
    else if (!CollectRunStates(window, states, &error)) {
        std::fprintf(stderr, "ostrana-host: %s\n", error.c_str());
        return 4;
    }
    // --variation and --state: the sheet's state, and where the web page opens.
    int percent = cl.state.value_or(RunStates::Percentages - 1);
    if (!cl.variation.empty()) {
        int found = -1;
        std::string names;
        for (size_t v = 0; v < states.variations.size(); ++v) {
            // The first variation of that name wins when names repeat. The loop still runs to the
            // end, so the message can list every name, as in "A", "B".
            found = states.variations[v].name == cl.variation && found < 0 ? int(v) : found;
            names += (v ? ", \"" : "\"") + states.variations[v].name + "\"";
        }
        if (found < 0) {
            std::fprintf(stderr, "ostrana-host: the drawing has no variation \"%s\" (it has %s)\n",
                         cl.variation.c_str(), names.c_str());
            return 4;
        }
        states.current = found;
    }
    int rc = 0;
    // The export runs while the arguments are evaluated, so error already holds its message when
    // this body reads it. rc is never set back to 0, so one failure decides the exit code.
    auto report = [&](bool ok, const std::string& path, const char* what) {
        if (ok) {
            std::printf("%s %s\n", what, path.c_str());
        } else {
            std::fprintf(stderr, "ostrana-host: %s\n", error.c_str());
            rc = 4;
        }
    };
    if (!o.gltfAnimated.empty())
        report(ExportAnimatedGltf(window, states, o.gltfAnimated, &error), o.gltfAnimated, "animated glTF");
    // A given --state of 40 opens the page at 0.4; without the option -1 is passed, although
    // percent has a default for the sheets.
    if (!o.web.empty())
        report(ExportWebPageAt(window, states, cl.state ? percent / 100.0 : -1, o.web, &error), o.web,
               "web page");
    for (const std::string* sheet : {&o.svg, &o.pdf})
        if (!sheet->empty())
            report(ExportSheet(window, states, states.current, percent, o, *sheet, &error), *sheet,
                   "drawing sheet");
    if (!o.bom.empty())
        report(ExportPartsList(window, states, o.bom, &error), o.bom, "parts list");
    return rc;
}

} // namespace ostrana
