/*
 * Turns the program's arguments into the fields of a CommandLine, or into one message saying what
 * is wrong. Each argument is first offered to the output options, then compared with the options
 * known here, and what is left without a leading dash is the drawing. Values are checked as they
 * are read, while rules between options wait until the end, so the order of the arguments does not
 * matter to them.
 */
#include "host/app/CommandLine.h"

#include <cstdio>

namespace ostrana {

// Written by hand and not derived from Parse, so an option added there has to be added here as
// well, including those that out.output reads.
const char* CommandLine::Usage()
{
    return "usage: ostrana-host [DRAWING.prt] [--module PATH | --no-module] [--run-command]\n"
           "                    [--screenshot FILE.png | --export-image FILE.png | --record FILE.mp4]\n"
           "                    [--size WIDTHxHEIGHT] [--view "
           "iso|front|back|left|right|top|bottom|WORKVIEW]\n"
           "                    [--fps N] [--state PERCENT] [--variation NAME]\n"
           "                    [--background white|transparent|gradient] [--seconds S] [--orbit DEGREES]\n"
           "                    [--assemble] [--line-width PX] [--lines front|hidden]\n"
           "                    [--export-gltf-animated OUT.glb] [--export-web OUT.html]\n"
           "                    [--export-svg OUT.svg] [--export-pdf OUT.pdf] [--export-bom OUT.csv]\n"
           "                    [--sheet A4|A3|A2|Letter|Tabloid] [--portrait] [--hidden-lines dashed|off]\n"
           "                    [--shaded] [--balloon-each]\n";
}

// Stops at the first error and returns false with its message, if the caller wants one. Fields set
// before the error keep their values, so out is of use only after true. An option given twice
// takes the later value.
bool CommandLine::Parse(const std::vector<std::string>& args, CommandLine& out, std::string* error)
{
    auto fail = [&](const std::string& text) {
        if (error)
            *error = text;
        return false;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument as the option's value and moves the loop past it; false when
        // there is none. The value is not checked for a dash, which is what lets "--orbit -90"
        // work.
        auto value = [&](std::string& into) {
            if (i + 1 >= args.size())
                return false;
            into = args[++i];
            return true;
        };
        // Zero means the argument is not one of the output options and the tests below go on. A
        // negative result is an error whose message has already been set, so it is not replaced by
        // one from here.
        if (int taken = out.output.Parse(args, i, error)) {
            if (taken < 0)
                return false;
        } else if (a == "--module") {
            std::string path;
            // An empty path is refused because the empty string is what --no-module stores.
            if (!value(path) || path.empty())
                return fail("--module needs a path");
            out.module = path;
        } else if (a == "--no-module") {
            out.module = std::string();
        } else if (a == "--screenshot") {
            if (!value(out.screenshot) || out.screenshot.empty())
                return fail("--screenshot needs a file name");
        } else if (a == "--export-image") {
            if (!value(out.exportImage) || out.exportImage.empty())
                return fail("--export-image needs a file name");
        } else if (a == "--record") {
            if (!value(out.record) || out.record.empty())
                return fail("--record needs a file name");
            out.runCommand = true; // a run needs the module's dialog
        } else if (a == "--view") {
            if (!value(out.view) || out.view.empty())
                return fail(
                    "--view needs a direction (iso, front, back, left, right, top, bottom) or a work view");
        } else if (a == "--fps") {
            std::string rate;
            char tail = 0;
            // The extra %c catches anything after the number: "30" fills one field and passes,
            // while "30x" fills two and is refused. The other number options use the same test.
            if (!value(rate) || std::sscanf(rate.c_str(), "%d%c", &out.framesPerSecond, &tail) != 1 ||
                out.framesPerSecond < 1 || out.framesPerSecond > 120)
                return fail("--fps needs a number of frames a second, 1 to 120");
        } else if (a == "--state") {
            std::string text;
            int percent = 0;
            char tail = 0;
            if (!value(text) || std::sscanf(text.c_str(), "%d%c", &percent, &tail) != 1 || percent < 0 ||
                percent > 100)
                return fail("--state needs a percentage of the explosion, 0 to 100");
            out.state = percent;
            out.runCommand = true; // the module computes the state
        } else if (a == "--variation") {
            if (!value(out.variation) || out.variation.empty())
                return fail("--variation needs the name of a variation of the module's data");
            out.runCommand = true;
        } else if (a == "--background") {
            if (!value(out.background) || (out.background != "white" && out.background != "transparent" &&
                                           out.background != "gradient"))
                return fail("--background needs white, transparent or gradient");
        } else if (a == "--seconds" || a == "--orbit") {
            std::string text;
            double number = 0;
            char tail = 0;
            const bool seconds = a == "--seconds";
            // The limits are written as what is allowed and then negated, so "nan", which fails
            // every comparison, is refused as well. 0 is too short for --seconds but a valid turn
            // for --orbit, and 600 and 3600 themselves are accepted.
            if (!value(text) || std::sscanf(text.c_str(), "%lf%c", &number, &tail) != 1 ||
                !(seconds ? number > 0 && number <= 600 : number >= -3600 && number <= 3600))
                return fail(seconds ? "--seconds needs the travel's length in seconds, up to 600"
                                    : "--orbit needs the turn in degrees, -3600 to 3600");
            (seconds ? out.seconds : out.orbitDegrees) = number;
        } else if (a == "--line-width") {
            std::string text;
            char tail = 0;
            if (!value(text) || std::sscanf(text.c_str(), "%d%c", &out.lineWidth, &tail) != 1 ||
                out.lineWidth < 1 || out.lineWidth > 8)
                return fail("--line-width needs the explode lines' width in pixels, 1 to 8");
        } else if (a == "--lines") {
            std::string where;
            if (!value(where) || (where != "front" && where != "hidden"))
                return fail("--lines needs front or hidden");
            out.linesInFront = where == "front";
        } else if (a == "--assemble") {
            out.assemble = true;
        } else if (a == "--run-command") {
            out.runCommand = true;
        } else if (a == "--size") {
            std::string size;
            int w = 0, h = 0;
            char tail = 0;
            // Two fields have to be filled and no third: "800x600" passes, while "800" fills one
            // and "800x600px" fills three. Both sides are held to 16 to 8192 before either is
            // stored.
            if (!value(size) || std::sscanf(size.c_str(), "%dx%d%c", &w, &h, &tail) != 2 || w < 16 ||
                h < 16 || w > 8192 || h > 8192)
                return fail("--size needs WIDTHxHEIGHT, each 16 to 8192");
            out.width = w;
            out.height = h;
            // Lets later code tell a size asked for from the default one.
            out.sizeGiven = true;
        } else if (!a.empty() && a[0] == '-') {
            // Comes after all known options, so a mistyped one is reported instead of being taken
            // for the drawing's file name.
            return fail("unknown option " + a);
        } else if (out.drawing.empty()) {
            out.drawing = a;
        } else {
            return fail("more than one drawing given: " + a);
        }
    }
    // Each test counts as 0 or 1, so the sum is the number of kinds of output asked for.
    // --screenshot with --record gives 2 and is refused; the exports in out.output count as one
    // together.
    if (!out.screenshot.empty() + !out.exportImage.empty() + !out.record.empty() + out.output.Any() > 1)
        return fail("--screenshot, --export-image, --record and the explosion's exports go one at a time");
    // Can only be tested here, since "--state 50 --record a.mp4" names the output after the option
    // that needs it. --screenshot is not enough for these two options.
    if ((out.state || !out.variation.empty()) && out.exportImage.empty() && out.record.empty() &&
        !out.output.Any())
        return fail("--state and --variation go with --export-image, --record or the explosion's exports");
    return true;
}

} // namespace ostrana
