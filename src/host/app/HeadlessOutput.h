// The command line's exports without a display: --export-image writes the view's picture (of the
// module's state at --state), --record makes a film of the module's explosion (Film.h). Both return the
// process's exit code (0 written; 4 not, with the message on standard error) and leave the drawing untouched.
#pragma once

#include "host/app/CommandLine.h"

namespace ostrana {

class HostWindow;

// --view: a direction turns the camera and fits the drawing (so does no --view); a work view shows
// its picture, or lends its camera to the model when workViewPicture is false (a film shows the run).
// False for a name that is neither.
bool ApplyCommandLineView(HostWindow& window, const CommandLine& cl, bool workViewPicture);
int ExportImageHeadless(HostWindow& window, const CommandLine& cl);
// The module's dialog must be open: its run is walked through for the film's states.
int RecordHeadless(HostWindow& window, const CommandLine& cl);

} // namespace ostrana
