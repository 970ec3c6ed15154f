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

// "bracket" as other CAD systems write it: the products PLATE and BOLT (placed twice) each hold
// one solid whose representation carries only the generic name "SOLID"; an empty "COMPOUND"
// stands where a writer left an assembly's own representation; no instance has a name. Returns
// the file's text.
std::string WriteBracketStep(const std::string& path, const char* schema = "AP203");

// The instance's exact box in world coordinates: {xmin, ymin, zmin, xmax, ymax, zmax}.
std::vector<double> WorldBox(const Instance& i);

// A box 10 x 20 x 30 and a cylinder beside it, loose in one compound.
TopoDS_Shape BoxAndCylinder();
// The shape meshed and written as binary STL.
void WriteStl(const TopoDS_Shape& s, const std::string& path);

} // namespace cadtest

namespace cadtest {

// A STEP file of assemblies nested `depth` deep below its top (a box at the bottom).
void WriteChainStep(const std::string& path, int depth);

// A glTF with its buffer in the file (a data: URI): one mesh node per triangle list, named
// "mesh 1", "mesh 2", ..., each at its translation (metres).
struct GltfMesh {
    std::vector<float> positions; // x, y, z per vertex; three vertices per triangle
    double translation[3] = {0, 0, 0};
};
std::string GltfText(const std::vector<GltfMesh>& meshes, const std::string& bufferUri = "");

} // namespace cadtest
