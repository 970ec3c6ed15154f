// A part's exact shape as the drawing keeps it: OCCT's BREP text, zlib-compressed.
#pragma once

#include "host/core/Entity.h"

#include <TopoDS_Shape.hxx>

#include <string>

namespace ostrana::cad {

ShapePtr StoreShape(const TopoDS_Shape& shape);
// A null shape and a message when the stored bytes do not inflate to a readable shape.
TopoDS_Shape LoadShape(const ExactShape& stored, std::string* error);

// Inflated shapes larger than this are refused (the stored size comes from the file).
constexpr uint64_t MaxShapeText = uint64_t{512} << 20;

} // namespace ostrana::cad
