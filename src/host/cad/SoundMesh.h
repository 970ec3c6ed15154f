// What may enter a drawing from an imported file: coordinates that are numbers and within reach,
// triangles whose corners are there. The drawing file writes and reads back exactly these.
#pragma once

#include "host/core/Geometry.h"
#include "host/core/Mesh.h"

#include <cstddef>

namespace ostrana::cad {

// Millimetres from the origin beyond which a coordinate is taken for damage (a thousand times
// the Earth's diameter): what lies further cannot be drawn, meshed or measured sensibly.
constexpr double MaxCoordinate = 1e10;

// Removes the vertices that are not finite or lie beyond MaxCoordinate, the triangles that use
// them or name a vertex that is not there, and the vertices no triangle keeps; returns how many
// triangles went.
size_t KeepSoundTriangles(Mesh& mesh);
// A placement whose every entry is finite and whose translation lies within MaxCoordinate.
bool SoundPlacement(const Mat4& placement);

} // namespace ostrana::cad
