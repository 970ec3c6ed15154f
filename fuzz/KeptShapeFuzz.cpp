// Kept exact shapes as a drawing stores them: the input is a shape's BREP text, stored the way
// the import stores it (zlib) and loaded back the way an export loads it. Open CASCADE's BREP reader
// is not memory-safe, so the host loads kept shapes in the reader process; this finds what it does.

#include "host/cad/ShapeText.h"

#include "FuzzSupport.h"

#include <cstdint>
#include <string>
#include <zlib.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ostrana::ExactShape stored;
    stored.textSize = size;
    uLongf packed = compressBound(static_cast<uLong>(size));
    stored.zlib.resize(packed);
    if (compress2(stored.zlib.data(), &packed, data, static_cast<uLong>(size), 1) != Z_OK)
        return 0;
    stored.zlib.resize(packed);
    std::string error;
    const TopoDS_Shape shape = ostrana::cad::LoadShape(stored, &error);
    FUZZ_CHECK(!shape.IsNull() || !error.empty(), "a refusal says why");
    return 0;
}
