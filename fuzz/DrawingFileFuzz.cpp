// The host's drawing file reader: the input is a .prt file. It gives a drawing or a message; a
// drawing it gives can be written, and what is written reads back into a drawing writing the same bytes.

#include "host/core/DrawingFile.h"

#include "FuzzSupport.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::string error;
    std::unique_ptr<ostrana::Drawing> drawing = ostrana::DrawingFile::FromBytes(text, &error);
    if (!drawing) {
        FUZZ_CHECK(!error.empty(), "a refused file is refused with a message");
        return 0;
    }
    const std::string first = ostrana::DrawingFile::ToBytes(*drawing, &error);
    FUZZ_CHECK(!first.empty(), "a drawing that opens can be saved");
    std::unique_ptr<ostrana::Drawing> again = ostrana::DrawingFile::FromBytes(first, &error);
    FUZZ_CHECK(again != nullptr, "what was written reads back");
    FUZZ_CHECK(ostrana::DrawingFile::ToBytes(*again) == first, "read and write is a fixed point");
    return 0;
}
