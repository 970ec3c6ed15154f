// What the desktop host is asked to do on its command line:
//   ostrana-host [DRAWING] [--module PATH | --no-module] [--run-command]
//                [--screenshot FILE | --export-image FILE.png | --record FILE.mp4|.webm|.png]
//                [--size WxH] [--view iso|front|back|left|right|top|bottom|WORKVIEW] [--fps N]
//                [--state PERCENT] [--variation NAME] [--background white|transparent|gradient]
//                [--seconds S] [--orbit DEGREES] [--assemble] [--line-width PX] [--lines front|hidden]
// Without --module the module is ../lib/Splinta.so next to the executable; --no-module loads none.
// --run-command starts the module's command once the drawing is open. --screenshot renders one
// frame after that, writes it as a PNG and quits. --export-image writes the view alone (white
// background), --record starts the module's command, plays one cycle of its animation into a film
// and quits; both at --size and seen from --view (a direction, or a work view of the drawing).
// --state shows the module's explosion at that percentage (the picture, the film's last state);
// --variation makes that variation of the module's data the current one first. A picture is framed:
// what is drawn fits it with a margin. A film takes --seconds for the travel (eased, with holds at
// both ends), turns --orbit degrees about the up axis, and with --assemble goes back to 0 %.
// Explode lines are --line-width pixels wide, hidden behind parts unless --lines front.
#pragma once

#include "host/app/output/OutputOptions.h"

#include <optional>
#include <string>
#include <vector>

namespace ostrana {

struct CommandLine {
    std::string drawing;
    std::optional<std::string> module; // none: the default; empty: no module
    std::string screenshot;
    std::string exportImage, record, view;
    std::optional<int> state; // percent of the explosion
    std::string variation;
    std::string background = "white";
    double seconds = 4, orbitDegrees = 0;
    bool assemble = false;
    int lineWidth = 2;
    bool linesInFront = false;
    int framesPerSecond = 30;
    bool runCommand = false;
    int width = 1280, height = 800;
    bool sizeGiven = false;
    OutputOptions output; // the explosion's glTF, web page and sheet (OutputOptions.h)
    // Runs without a window on the screen and quits.
    bool Headless() const
    {
        return !screenshot.empty() || !exportImage.empty() || !record.empty() || output.Any();
    }

    // False with a message for an argument it does not understand.
    static bool Parse(const std::vector<std::string>& args, CommandLine& out, std::string* error);
    static const char* Usage();
};

} // namespace ostrana
