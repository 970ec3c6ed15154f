// Text report of a drawing: its entities (type, handle, position or extent, application data), its
// embedded files (name, size), its layouts with their work views, and the assembly tree of
// imported files.
#pragma once

#include "host/core/Drawing.h"

#include <ostream>

namespace ostrana {

class DrawingPrinter {
public:
    static void Print(const Drawing& drawing, std::ostream& out);
};

} // namespace ostrana
