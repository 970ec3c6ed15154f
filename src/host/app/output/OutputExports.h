// The exports of the explosion beyond pictures and films: the animated glTF, the web page, the
// drawing sheet and its parts list. Each takes the run's states from the module's dialog (opened
// for the purpose when the module is loaded and it is not open), or the drawing at rest when no
// module is there, and writes its file whole or not at all (an older file of that name stays as
// it was when the export fails).
#pragma once

#include "host/app/output/RunStates.h"

#include <string>

namespace ostrana {

class HostWindow;

// The states the exports show; false with a message when the module's run does not go through.
bool CollectRunStates(HostWindow& window, RunStates& states, std::string* error);

// The title the outputs carry: the drawing's file name without folder and extension.
std::string DrawingTitle(const HostWindow& window);

bool ExportAnimatedGltf(HostWindow& window, const RunStates& states, const std::string& path,
                        std::string* error);
struct OutputOptions;

// Seen from the drawing's camera as the view shows it now, playing the run of states.current.
bool ExportWebPage(HostWindow& window, const RunStates& states, const std::string& path, std::string* error);
// The same opening paused at start (0 to 1) of the run.
bool ExportWebPageAt(HostWindow& window, const RunStates& states, double start, const std::string& path,
                     std::string* error);
struct SheetContent;
// What the sheet of a state shows (SheetLayout.h); false when the run has no such state.
bool SheetContentOf(HostWindow& window, const RunStates& states, int variation, int percent,
                    SheetContent& content, std::string* error);
// The drawing sheet of a state (a variation and a percentage of its run), seen from the
// drawing's camera: SVG or PDF by the file's extension.
bool ExportSheet(HostWindow& window, const RunStates& states, int variation, int percent,
                 const OutputOptions& options, const std::string& path, std::string* error);
// The parts list of the drawing's visible bodies as CSV.
bool ExportPartsList(HostWindow& window, const RunStates& states, const std::string& path,
                     std::string* error);

} // namespace ostrana
