// Encoding of an entity into the 332-byte record modules read, and decoding of the type-specific
// data AddEntity receives.
//
// Variable-length data: a polyline's vertices go into the caller's buffer, as many whole vertices
// as its size holds. When the buffer is too small (or absent) the record's vertex count says how
// many were written, never more than fit; the record's vertex address is the buffer's (0 without
// a buffer or without vertices). Nothing is ever written past the buffer size given.
#pragma once

#include "host/core/Entity.h"

#include <cstdint>
#include <string>

namespace ostrana {

class EntityRecord {
public:
    // Writes exactly rec::Size bytes at record.
    static void Fill(const Entity& e, uint8_t* record, uint8_t* buffer, uint32_t bufferSize);
    // Reads the geometry of a new entity of the given type from its type-specific data (the part of
    // a record from offset 32). False, with the reason, when the data cannot make such an entity.
    // Bodies and embedded files are not made here (they need the drawing and the disk).
    static bool Decode(uint16_t type, const uint8_t* data, Entity& out, std::string* why);
    // The serial number a body record's data area carries; 0 when it is not a body record.
    static uint64_t BodySerial(const uint8_t* data);
    // A NUL-terminated text of at most max bytes from an address (empty for 0).
    static std::string Text(uint32_t address, size_t max);
};

} // namespace ostrana
