// The explosion's exports asked on the command line (OutputOptions.h), without a display: every
// file asked for, from one sampling of the module's run. The process's exit code: 0 all written;
// 1 a wrong --view; 4 something not written, with the message on standard error.
#pragma once

#include "host/app/CommandLine.h"

namespace ostrana {

class HostWindow;

int ExportOutputsHeadless(HostWindow& window, const CommandLine& cl);

} // namespace ostrana
