// Sample assemblies, made in code so that they can be made again: the gearbox of samples/ and
// large grids of bodies for benchmarks.
//
// Gearbox (millimetres, z up): a two-part housing, an input and an output shaft along x, a gear on
// each, four bearings (tessellated rings), eight bolts through the housing flange and a cover on
// top; lines, an arc and a text on the cover's top plane, a centre line and a dimension on the
// housing's front plane, and a path polyline with arc segments in the vertical plane above the
// output shaft.
#pragma once

#include "host/core/Drawing.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace ostrana {

class SampleAssembly {
public:
    // Names of the gearbox's parts, in the order they are added (bodies first, then the rest).
    struct Part {
        std::string name;
        uint32_t handle;
    };
    static std::vector<Part> BuildGearbox(Drawing& drawing);
    static std::unique_ptr<Drawing> Gearbox();
    // bodies boxes and cylinders on a square grid (every tenth body also gets a line on its top
    // face). Bodies of one kind share one mesh, so 100 000 bodies stay small in memory.
    static void BuildGrid(Drawing& drawing, size_t bodies);
    static std::unique_ptr<Drawing> Grid(size_t bodies);
};

} // namespace ostrana
