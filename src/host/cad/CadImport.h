// Reading CAD and mesh files into the drawing through Open CASCADE.
//
// STEP and IGES come through the XCAF readers with their assembly tree, names and colours; BREP
// and the mesh formats (glTF/GLB, OBJ, STL) likewise, one body per solid, shell, face set or mesh
// node. Every leaf instance becomes one body (type 27): the part's mesh in its own coordinates,
// placed by the instance's location composed through its assemblies; instances of one part share
// one mesh and one exact shape. Lengths come in millimetres whatever unit the file uses.
//
//   cad::ImportedFile file;
//   std::string error;
//   if (cad::ReadCadFile("gearbox.step", {}, sink, file, &error) == cad::ReadResult::Read)
//       cad::AddToDrawing(file, drawing);
#pragma once

#include "host/core/Drawing.h"

#include <functional>
#include <string>
#include <vector>

namespace ostrana::cad {

// Told how far an import has come (0 to 1) and what it is doing; answers false to cancel.
// Called on the thread that started the import.
using ProgressSink = std::function<bool(double fraction, const char* stage)>;

struct ImportOptions {
    double relativeDeflection = 0.001; // of each part's diagonal
    double angularDeflection = 0.5;    // radians
    unsigned threads = 0;              // parts meshed at once; 0: one per processor
    bool keepShapes = true;            // store each part's exact shape for export
    // The reader process's budget: memory beyond its start, and time until it is ended.
    unsigned memoryMiB = 2048;
    unsigned seconds = 900;
};

struct ImportedPart {
    std::string name;
    MeshPtr mesh;
    ShapePtr shape; // null for mesh formats or when not kept
};

struct ImportedBody {
    size_t part = 0;
    std::string name;
    Mat4 placement;
    uint8_t colour = 7;
};

struct ImportedFile {
    std::vector<ImportedPart> parts;
    std::vector<ImportedBody> bodies;
    // The tree; its `bodies` are positions in `bodies` until AddToDrawing makes them serials.
    AssemblyNode tree;
    // Parts that had geometry and could not be meshed, by name; their instances are left out.
    // (Empty compounds, which writers leave for assemblies, are skipped without a word.)
    std::vector<std::string> failedParts;
    // What the user should know about the file although it was read: damaged or untransferred
    // entities and the parts they belong to, models after the first that were ignored, a size
    // that suggests another unit. One sentence each.
    std::vector<std::string> warnings;
    // Set when the model is under 1 mm or over 100 m across: the factor that would bring it to a
    // likely size and the unit its lengths would then be read in ("metres").
    double suggestedScale = 1;
    std::string suggestedUnit;
};

enum class ReadResult { Read, Cancelled, Failed };

// Failed: the message names the file and what is wrong. Cancelled: nothing was read. The file is
// read by the reader process (ReaderProcess.h): a crash, a limit or Cancel there is a message here.
ReadResult ReadCadFile(const std::string& path, const ImportOptions& options, const ProgressSink& progress,
                       ImportedFile& out, std::string* error);
// The same in this process, without limits: what the reader process runs. Open CASCADE's readers
// are not memory-safe on damaged files, so the host never calls this itself.
ReadResult ReadCadFileInProcess(const std::string& path, const ImportOptions& options,
                                const ProgressSink& progress, ImportedFile& out, std::string* error);
// Makes what every read needs first (Open CASCADE's exchange tables, an XCAF document), so that a
// reader started ahead of need is ready.
void WarmUpReaders();

// Scales the whole import (meshes, placements, exact shapes) by the factor, as if the file's
// lengths had been in another unit. False when a kept shape cannot be scaled (the file is unchanged).
bool Rescale(ImportedFile& file, double factor, std::string* error);

// Adds the bodies to the drawing and the tree as a new root; returns the new bodies' handles.
std::vector<uint32_t> AddToDrawing(const ImportedFile& file, Drawing& drawing);

} // namespace ostrana::cad
