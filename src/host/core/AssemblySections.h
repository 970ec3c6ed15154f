// The drawing file's optional sections of imported assemblies: "shapes" (each part's exact shape
// once, with the bodies that use it) and "assemblies" (the tree of each imported file). Files
// without them open as before. Used by DrawingFile only.
#pragma once

#include "host/core/Drawing.h"

#include <nlohmann/json.hpp>

#include <map>
#include <string>
#include <vector>

namespace ostrana::sections {

// indexOf: entity serial -> its position in the file's entity list.
void WriteAssemblies(const Drawing& drawing, const std::map<uint64_t, size_t>& indexOf, nlohmann::json& root);
// serialOf: position in the file's entity list -> serial in the drawing. False with a message
// naming the place when a section is malformed.
bool ReadAssemblies(const nlohmann::json& root, const std::vector<uint64_t>& serialOf, Drawing& drawing,
                    std::string* error);

// Deepest nesting of assemblies a file may hold (the reader recurses).
constexpr int MaxDepth = 64;

} // namespace ostrana::sections
