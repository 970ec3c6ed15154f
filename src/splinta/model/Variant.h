#pragma once
// CVariant: one variation of the explosion, a name and a complete set of axes. A plain record; a
// copy takes the name and assigns the axes (entities included).

#include "splinta/model/SetOfAxes.h"

#include <string>

struct FileStream_t;

// The name of a new variation (not translated: it is data, not a label).
inline constexpr const char* kDefaultVariantName = "Variant";

class CVariant {
public:
    std::string m_name = kDefaultVariantName;
    CSetOfAxes m_axes;

    // A variation block of the explode data format (defined in persistence/storage). Version 2 has
    // no name in the stream: the name becomes "Variant" and only the axes block is read.
    void Write(FileStream_t& stream) const;
    void Read(FileStream_t& stream, int version);
};
