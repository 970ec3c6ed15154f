// ostrana-export IN.prt OUT.step|OUT.glb|OUT.gltf: writes the drawing's bodies at their placements
// as a STEP assembly or a glTF scene, with the drawing's assembly tree, names and colours.
#include "host/cad/CadExport.h"
#include "host/cad/CadFormat.h"
#include "host/core/DrawingFile.h"

#include <iostream>

int main(int argc, char** argv)
{
    using namespace ostrana;
    const cad::Format format = argc == 3 ? cad::FormatOf(argv[2]) : cad::Format::None;
    if (format != cad::Format::Step && format != cad::Format::Gltf) {
        std::cerr << "usage: ostrana-export IN.prt OUT.step|OUT.stp|OUT.glb|OUT.gltf\n";
        return 2;
    }
    std::string error;
    std::unique_ptr<Drawing> d = DrawingFile::Load(argv[1], &error);
    if (!d) {
        std::cerr << "ostrana-export: " << error << "\n";
        return 1;
    }
    d->SetFileName(argv[1]);
    const bool ok = format == cad::Format::Step ? cad::ExportStep(*d, argv[2], &error)
                                                : cad::ExportGltf(*d, argv[2], &error);
    if (!ok) {
        std::cerr << "ostrana-export: " << error << "\n";
        return 1;
    }
    return 0;
}
