#include "host/app/CommandLine.h"

#include <cstdio>

namespace ostrana {

const char* CommandLine::Usage()
{
    return "usage: ostrana-host [DRAWING.prt] [--module PATH | --no-module]\n"
           "                    [--run-command] [--screenshot FILE.png [--size WIDTHxHEIGHT]]\n";
}

bool CommandLine::Parse(const std::vector<std::string>& args, CommandLine& out, std::string* error)
{
    auto fail = [&](const std::string& text) {
        if (error)
            *error = text;
        return false;
    };
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& into) {
            if (i + 1 >= args.size())
                return false;
            into = args[++i];
            return true;
        };
        if (a == "--module") {
            std::string path;
            if (!value(path) || path.empty())
                return fail("--module needs a path");
            out.module = path;
        } else if (a == "--no-module") {
            out.module = std::string();
        } else if (a == "--screenshot") {
            if (!value(out.screenshot) || out.screenshot.empty())
                return fail("--screenshot needs a file name");
        } else if (a == "--run-command") {
            out.runCommand = true;
        } else if (a == "--size") {
            std::string size;
            int w = 0, h = 0;
            char tail = 0;
            if (!value(size) || std::sscanf(size.c_str(), "%dx%d%c", &w, &h, &tail) != 2 || w < 16 ||
                h < 16 || w > 8192 || h > 8192)
                return fail("--size needs WIDTHxHEIGHT, each 16 to 8192");
            out.width = w;
            out.height = h;
        } else if (!a.empty() && a[0] == '-') {
            return fail("unknown option " + a);
        } else if (out.drawing.empty()) {
            out.drawing = a;
        } else {
            return fail("more than one drawing given: " + a);
        }
    }
    return true;
}

} // namespace ostrana
