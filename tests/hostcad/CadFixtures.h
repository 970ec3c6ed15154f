// Fixture files made with Open CASCADE: a small nested assembly with names and colours, and the
// world placement of each of its instances to compare an import with.
#pragma once

#include <TopoDS_Shape.hxx>
#include <gp_Trsf.hxx>

#include <string>
#include <vector>

namespace cadtest {

struct Instance {
    std::string name;  // what the import should call the body
    TopoDS_Shape part; // in the part's coordinates
    gp_Trsf world;     // composed through the assemblies
};

// "rig": a red plate (box) and the sub-assembly "axle" holding a blue pin (cylinder) twice, the
// first instance named "pin front", the second unnamed. withSketch adds a part of edges only
// (nothing to mesh). unit: the STEP file's length unit ("MM", "INCH"); schema: "AP214IS", "AP203",
// "AP242DIS".
std::vector<Instance> WriteRigStep(const std::string& path, const char* unit = "MM", bool withSketch = false,
                                   const char* schema = "AP214IS");

// The instance's exact box in world coordinates: {xmin, ymin, zmin, xmax, ymax, zmax}.
std::vector<double> WorldBox(const Instance& i);

// A box 10 x 20 x 30 and a cylinder beside it, loose in one compound.
TopoDS_Shape BoxAndCylinder();
// The shape meshed and written as binary STL.
void WriteStl(const TopoDS_Shape& s, const std::string& path);

} // namespace cadtest
