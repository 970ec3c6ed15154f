// Drawing files (.prt): JSON. Entities with their structured data, body meshes, embedded files
// (base64), application data keyed by application name, camera, layouts and work views.
// Loading validates everything before it builds anything: a file that is not a valid drawing gives a
// message naming what is wrong (and where) and no drawing. Saving is atomic (AtomicFile).
#pragma once

#include "host/core/AtomicFile.h"
#include "host/core/Drawing.h"

#include <cstdint>
#include <memory>
#include <string>

namespace ostrana {

class DrawingFile {
public:
    // The drawing's JSON text (embedded content as the drawing holds it: take working files back first).
    static std::string ToJson(const Drawing& drawing);
    // nullptr and a message when the text is not a valid drawing.
    static std::unique_ptr<Drawing> FromJson(const std::string& text, std::string* error);
    static std::unique_ptr<Drawing> Load(const std::string& path, std::string* error);
    static SaveResult Save(const std::string& path, const Drawing& drawing, std::string* error);

    static constexpr const char* Format = "ostrana-drawing";
    static constexpr int Version = 1;
    // Files above this size are refused before they are read: their tree would not fit in memory.
    static constexpr uint64_t MaxFileSize = uint64_t{256} << 20;
};

} // namespace ostrana
