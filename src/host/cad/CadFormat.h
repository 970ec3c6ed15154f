// The CAD and mesh file formats the host reads and writes, told by a file's suffix.
#pragma once

#include <string>

namespace ostrana::cad {

enum class Format { None, Step, Iges, Brep, Gltf, Obj, Stl };

// By suffix, case-insensitive: .step/.stp, .iges/.igs, .brep/.brp, .gltf/.glb, .obj, .stl.
Format FormatOf(const std::string& path);
inline bool IsCadFile(const std::string& path)
{
    return FormatOf(path) != Format::None;
}
const char* FormatName(Format f);
// For file dialogs: "CAD and mesh files (*.step *.stp ...)".
const char* ImportFilter();

} // namespace ostrana::cad
