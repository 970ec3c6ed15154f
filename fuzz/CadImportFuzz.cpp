// The import's front door: the input's first byte chooses the file kind (STEP, IGES, BREP, STL,
// OBJ, glTF, GLB), the rest is the file. Open CASCADE reads it or refuses it; a refusal must come
// back as our message naming the file, never as a crash, and what is read goes into a drawing.

#include "host/cad/CadImport.h"

#include "FuzzSupport.h"

#include <cstdint>
#include <fstream>
#include <string>

namespace {

const char* const kKinds[] = {"step", "igs", "brep", "stl", "obj", "gltf", "glb"};

} // namespace

// Open CASCADE makes its readers' tables on first use and keeps them: made here, before the first
// input, they are not taken for leaks of an input.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    for (const char* kind : kKinds) {
        const std::string path = fuzz::World::Get().Folder() + "/warm-up." + kind;
        std::ofstream(path, std::ios::binary | std::ios::trunc) << "x";
        ostrana::cad::ImportedFile file;
        std::string error;
        ostrana::cad::ReadCadFileInProcess(path, {}, {}, file, &error);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const std::string path = fuzz::World::Get().Folder() + "/input." + kKinds[data[0] % 7];
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data + 1), size - 1);

    ostrana::cad::ImportOptions options;
    options.threads = 1;
    ostrana::cad::ImportedFile file;
    std::string error;
    const auto result = ostrana::cad::ReadCadFileInProcess(path, options, {}, file, &error);
    if (result == ostrana::cad::ReadResult::Read) {
        ostrana::Drawing drawing;
        ostrana::cad::AddToDrawing(file, drawing);
        FUZZ_CHECK(drawing.Count() == file.bodies.size(), "every body read is in the drawing");
    } else {
        FUZZ_CHECK(result == ostrana::cad::ReadResult::Failed, "nothing cancels");
        FUZZ_CHECK(error.find("input.") != std::string::npos, "the message names the file");
    }
    return 0;
}
