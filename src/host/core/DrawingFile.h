// Drawing files (.prt). Written as a stream with no whole document in memory: a signature, then
// the camera, the meshes, the entities, the exact shapes, the assembly tree and the layouts with
// their work views, each a tagged section of little-endian binary records (placements, vertices,
// triangles, application records and file contents are bytes as they are in memory). Files of
// the older JSON form open as before (JsonDrawingReader).
//
// Loading validates everything before it hands out the drawing: a file that is not a valid drawing
// gives a message naming what is wrong (and where) and no drawing. The writer and the readers share
// one set of limits (DrawingLimits.h): what the host may not reopen, it refuses to write, and the
// save fails with the reason. Saving is atomic (AtomicFile); running out of memory in a save or an
// open is a failure of that save or open, never an abort.
#pragma once

#include "host/core/AtomicFile.h"
#include "host/core/ByteStream.h"
#include "host/core/Drawing.h"

#include <cstdint>
#include <memory>
#include <string>

namespace ostrana {

class DrawingFile {
public:
    // The drawing in the current form into the sink (embedded content as the drawing holds it:
    // take working files back first). False with a message when it may not be stored or memory
    // ran out; false with no message when the sink refused bytes.
    static bool Write(const Drawing& drawing, const ByteSink& sink, std::string* error);
    // The same bytes in memory: empty, with a message, when they cannot be written.
    static std::string ToBytes(const Drawing& drawing, std::string* error = nullptr);
    // Either form. nullptr and a message when the bytes are not a valid drawing.
    static std::unique_ptr<Drawing> FromBytes(const std::string& bytes, std::string* error);
    static std::unique_ptr<Drawing> Load(const std::string& path, std::string* error);
    static SaveResult Save(const std::string& path, const Drawing& drawing, std::string* error);

    // The first bytes of a file of the current form, then its version (u32).
    static constexpr char Signature[8] = {'\x89', 'O', 'D', 'R', 'W', '\r', '\n', '\x1a'};
    static constexpr uint32_t Version = 2;
};

} // namespace ostrana
