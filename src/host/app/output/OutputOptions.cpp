/*
 * Reads one export option at args[i] into the fields, together with its value if it takes one. The
 * result is 1 when the option was taken, 0 when it isn't one of these, and -1 with a message when
 * its value is missing or wrong.
 */
#include "host/app/output/OutputOptions.h"

namespace ostrana {

int OutputOptions::Parse(const std::vector<std::string>& args, size_t& i, std::string* error)
{
    const std::string& a = args[i];
    auto fail = [&](const std::string& text) {
        if (error)
            *error = text;
        return -1;
    };
    // Moves i onto the value it takes: "--sheet" at 3 and "A3" at 4 leave i at 4. A missing or
    // empty value leaves i alone.
    auto value = [&](std::string& into) {
        if (i + 1 >= args.size() || args[i + 1].empty())
            return false;
        into = args[++i];
        return true;
    };
    const struct {
        const char* option;
        std::string* file;
    } files[] = {{"--export-gltf-animated", &gltfAnimated},
                 {"--export-web", &web},
                 {"--export-svg", &svg},
                 {"--export-pdf", &pdf},
                 {"--export-bom", &bom}};
    for (const auto& f : files)
        if (a == f.option)
            return value(*f.file) ? 1 : fail(a + " needs a file name");
    if (a == "--sheet") {
        // Read into a local first, so a refused size doesn't overwrite sheet.
        std::string size;
        if (!value(size) ||
            (size != "A4" && size != "A3" && size != "A2" && size != "Letter" && size != "Tabloid"))
            return fail("--sheet needs A4, A3, A2, Letter or Tabloid");
        sheet = size;
    } else if (a == "--portrait" || a == "--landscape") {
        portrait = a == "--portrait";
    } else if (a == "--hidden-lines") {
        std::string how;
        if (!value(how) || (how != "dashed" && how != "off"))
            return fail("--hidden-lines needs dashed or off");
        dashedHiddenLines = how == "dashed";
    } else if (a == "--shaded") {
        shaded = true;
    } else if (a == "--balloon-each") {
        balloonEach = true;
    } else {
        return 0;
    }
    return 1;
}

} // namespace ostrana
