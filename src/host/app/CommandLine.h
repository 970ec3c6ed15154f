// What the desktop host is asked to do on its command line:
//   ostrana-host [DRAWING] [--module PATH | --no-module] [--run-command]
//                [--screenshot FILE [--size WxH]]
// Without --module the module is ../lib/Splinta.so next to the executable; --no-module loads none.
// --run-command starts the module's command once the drawing is open. --screenshot renders one
// frame after that, writes it as a PNG and quits.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace ostrana {

struct CommandLine {
    std::string drawing;
    std::optional<std::string> module; // none: the default; empty: no module
    std::string screenshot;
    bool runCommand = false;
    int width = 1280, height = 800;

    // False with a message for an argument it does not understand.
    static bool Parse(const std::vector<std::string>& args, CommandLine& out, std::string* error);
    static const char* Usage();
};

} // namespace ostrana
