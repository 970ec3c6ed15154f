// Writing the drawing's bodies as a STEP assembly or a glTF scene, at their placements (or drawn ones),
// with the stored assembly tree, names and colours. STEP takes each part's kept exact shape (bodies
// without one, e.g. from the sample generator, are written from their meshes as planar faces);
// glTF takes the meshes.
#pragma once

#include "host/core/Drawing.h"
#include "host/core/DrawnState.h"

#include <string>

namespace ostrana::cad {

struct ExportOptions {
    // STEP header time stamp ("2026-01-01T00:00:00"); empty: now. Fixed for reproducible files.
    std::string timeStamp;
    // STEP header name; empty: the file's name without its suffix.
    std::string name;
    // Where the bodies are written: what the view draws (an exploded state, a work view). Bodies it
    // does not hold, and every body without it, at their placements in the drawing. Not owned.
    const DrawnState* drawn = nullptr;
    // How long the reader process may take to load the kept exact shapes before they are written.
    unsigned seconds = 300;
};

// False with a message naming the file when it cannot be written; a partly written file is removed.
bool ExportStep(const Drawing& drawing, const std::string& path, std::string* error,
                const ExportOptions& options = {});
// .glb: binary; .gltf: text with its .bin beside it.
bool ExportGltf(const Drawing& drawing, const std::string& path, std::string* error,
                const ExportOptions& options = {});

} // namespace ostrana::cad
