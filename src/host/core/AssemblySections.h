// The drawing file's optional sections of imported assemblies: "shapes" (each part's exact shape
// once, with the bodies that use it) and "assemblies" (the tree of each imported file) of the older
// JSON files. Files without them open as before. Used by JsonDrawingReader only.
#pragma once

#include "host/core/Drawing.h"

#include <nlohmann/json.hpp>

#include <map>
#include <string>
#include <vector>

namespace ostrana::sections {

// serialOf: position in the file's entity list -> serial in the drawing. False with a message
// naming the place when a section is malformed.
bool ReadAssemblies(const nlohmann::json& root, const std::vector<uint64_t>& serialOf, Drawing& drawing,
                    std::string* error);

} // namespace ostrana::sections
