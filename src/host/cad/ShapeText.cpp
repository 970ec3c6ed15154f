/*
 * Turns a shape into zlib-compressed BREP text and back. StoreShape records the length of the
 * plain text beside the compressed bytes, and LoadShape needs that length both to size its buffer
 * and to check what it inflated. A failed compression gives a null pointer, a failed load a null
 * shape with a message.
 */
#include "host/cad/ShapeText.h"

#include <BRepTools.hxx>
#include <BRep_Builder.hxx>
#include <Standard_Failure.hxx>

#include <sstream>
#include <zlib.h>

namespace ostrana::cad {

ShapePtr StoreShape(const TopoDS_Shape& shape)
{
    std::ostringstream text;
    // The drawing keeps its own meshes: the text holds the exact geometry only.
    BRepTools::Write(shape, text, Standard_False, Standard_False, TopTools_FormatVersion_CURRENT);
    const std::string s = text.str();
    auto stored = std::make_shared<ExactShape>();
    stored->textSize = s.size();
    uLongf size = compressBound(static_cast<uLong>(s.size()));
    stored->zlib.resize(size);
    if (compress2(stored->zlib.data(), &size, reinterpret_cast<const Bytef*>(s.data()),
                  static_cast<uLong>(s.size()), 6) != Z_OK)
        return nullptr;
    // compress2 has set size to the bytes really used, so the worst-case room from compressBound
    // is cut back to them.
    stored->zlib.resize(size);
    return stored;
}

TopoDS_Shape LoadShape(const ExactShape& stored, std::string* error)
{
    auto fail = [&](const char* what) {
        if (error)
            *error = what;
        return TopoDS_Shape();
    };
    if (stored.textSize > MaxShapeText)
        return fail("the stored shape is larger than this host reads");
    std::string s(static_cast<size_t>(stored.textSize), '\0');
    uLongf size = static_cast<uLongf>(s.size());
    // uncompress fails when the text outgrows the buffer and lowers size when it falls short, so a
    // recorded length that is too small or too large is refused either way.
    if (uncompress(reinterpret_cast<Bytef*>(s.data()), &size, stored.zlib.data(),
                   static_cast<uLong>(stored.zlib.size())) != Z_OK ||
        size != s.size())
        return fail("the stored shape is damaged");
    TopoDS_Shape shape;
    try {
        std::istringstream in(s);
        BRepTools::Read(shape, in, BRep_Builder());
    } catch (const Standard_Failure&) {
        return fail("the stored shape cannot be read");
    }
    if (shape.IsNull())
        return fail("the stored shape cannot be read");
    return shape;
}

} // namespace ostrana::cad
