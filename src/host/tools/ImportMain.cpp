// ostrana-import IN OUT.prt: reads a CAD or mesh file (STEP, IGES, BREP, glTF/GLB, OBJ, STL) and
// writes it as a drawing. One line per body (name, triangles), then the totals. Exit status 0 on
// success; otherwise the message goes to standard error and no output file is written.
#include "host/cad/CadImport.h"
#include "host/core/DrawingFile.h"

#include <iostream>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: ostrana-import IN OUT.prt\n";
        return 2;
    }
    using namespace ostrana;
    cad::ImportedFile file;
    std::string error;
    if (cad::ReadCadFile(argv[1], {}, {}, file, &error) != cad::ReadResult::Read) {
        std::cerr << "ostrana-import: " << error << "\n";
        return 1;
    }
    for (const std::string& f : file.failedParts)
        std::cerr << "ostrana-import: left out, cannot be meshed: " << f << "\n";
    for (const std::string& w : file.warnings)
        std::cerr << "ostrana-import: " << w << "\n";
    Drawing drawing;
    cad::AddToDrawing(file, drawing);
    size_t triangles = 0;
    for (const cad::ImportedBody& b : file.bodies) {
        const size_t n = file.parts[b.part].mesh->triangles.size();
        triangles += n;
        std::cout << b.name << "\t" << n << "\n";
    }
    if (DrawingFile::Save(argv[2], drawing, &error) != SaveResult::Written) {
        std::cerr << "ostrana-import: " << error << "\n";
        return 1;
    }
    std::cout << file.bodies.size() << " bodies of " << file.parts.size() << " parts, " << triangles
              << " triangles\n";
    return 0;
}
