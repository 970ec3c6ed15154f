// Assemblies the automatic explosion is tried on, as parts with meshes and placements, so that
// a test can hand them to the planner directly or put them into a drawing for the module.
#pragma once

#include "host/core/Drawing.h"
#include "host/core/Mesh.h"
#include "splinta/engine/autoexplode/PlanningScene.h"

#include <functional>
#include <string>
#include <vector>

namespace autoexplode_test {

struct Part {
    std::string name;
    ostrana::MeshPtr mesh;
    ostrana::Mat4 placement;
    std::vector<uint32_t> path; // sub-assemblies that hold it, outermost first
};

// A body made of cubes of side `cell` on a grid (nx, ny, nz cells from the origin): every filled
// cell's faces towards an empty cell, sharing the grid's corners, wound outwards.
ostrana::MeshPtr CellMesh(int nx, int ny, int nz, double cell,
                          const std::function<bool(int, int, int)>& filled);

// A plate with square holes: holes are (x, y) cell positions.
ostrana::MeshPtr HoledPlate(int nx, int ny, int nz, double cell,
                            const std::vector<std::pair<int, int>>& holes);

// Plate, two brackets each with a bushing (nested sub-assemblies), four bolts with nuts through the
// brackets' feet and the plate, and a rod through both bushings.
std::vector<Part> BracketAssembly();
// A motor-like stack of 17 coaxial solids on one shaft along z.
std::vector<Part> MotorStack();

// The parts in world coordinates; instances (parts sharing a mesh) share a part key when
// withPartKeys.
std::vector<PlanBody_t> PlanBodies(const std::vector<Part>& parts, bool withPartKeys = true);

// Puts the parts into the drawing as bodies, their paths as the drawing's assembly tree; returns
// their handles in order.
std::vector<uint32_t> AddToDrawing(const std::vector<Part>& parts, ostrana::Drawing& drawing);

} // namespace autoexplode_test
