/*
 * Tells a file's format from its name alone, without opening it. FormatOf matches the suffixes and
 * ImportFilter lists them again for dialogs, so a new suffix must be added to both.
 */
#include "host/cad/CadFormat.h"

#include <algorithm>
#include <cctype>

namespace ostrana::cad {

Format FormatOf(const std::string& path)
{
    const size_t dot = path.find_last_of('.');
    const size_t slash = path.find_last_of('/');
    // A dot before the last slash belongs to a folder: "/a.step/part" has no suffix and gives
    // None.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return Format::None;
    std::string s = path.substr(dot + 1);
    // The parameter is an unsigned char because tolower is undefined for negative values, which a
    // plain char can hold.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    if (s == "step" || s == "stp")
        return Format::Step;
    if (s == "iges" || s == "igs")
        return Format::Iges;
    if (s == "brep" || s == "brp")
        return Format::Brep;
    if (s == "gltf" || s == "glb")
        return Format::Gltf;
    if (s == "obj")
        return Format::Obj;
    if (s == "stl")
        return Format::Stl;
    return Format::None;
}

const char* FormatName(Format f)
{
    switch (f) {
    case Format::Step:
        return "STEP";
    case Format::Iges:
        return "IGES";
    case Format::Brep:
        return "BREP";
    case Format::Gltf:
        return "glTF";
    case Format::Obj:
        return "OBJ";
    case Format::Stl:
        return "STL";
    case Format::None:
        break;
    }
    return "unknown";
}

const char* ImportFilter()
{
    return "CAD and mesh files (*.step *.stp *.iges *.igs *.brep *.brp *.gltf *.glb *.obj *.stl)";
}

} // namespace ostrana::cad
