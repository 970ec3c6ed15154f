// The reader of the older drawing files, written as JSON (version 1): entities with their
// structured data, body meshes, embedded files and application data in base64, camera, layouts
// and work views, and the assembly sections. Everything is validated before the drawing is handed
// out: a file that is not a valid drawing gives a message naming what is wrong (and where) and no
// drawing. Used by DrawingFile, which writes the current form.
#pragma once

#include "host/core/Drawing.h"

#include <memory>
#include <string>

namespace ostrana {

class JsonDrawingReader {
public:
    // nullptr and "not a valid drawing: ..." when the text is not a valid drawing.
    static std::unique_ptr<Drawing> FromText(const std::string& text, std::string* error);
    static std::unique_ptr<Drawing> FromFile(const std::string& path, std::string* error);

    static constexpr const char* Format = "ostrana-drawing";
    static constexpr int Version = 1;
};

} // namespace ostrana
