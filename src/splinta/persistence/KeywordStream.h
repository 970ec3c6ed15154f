// The keyword binary stream: string records, 32-bit integers, booleans as integers and 64-bit
// reals, all little-endian, no padding, no header. A string record is the mark 0x000B11BE, the
// count n and n 16-bit units (Windows-1252 bytes on writing, zero-extended; on reading, the
// units 0x80-0x9F give the bytes of the same value, so every written byte reads back, and other
// units without a Windows-1252 character read back as '?').
//
// FileStream_t is built by the caller around a file already open in the file layer, or around a
// byte vector in memory (for tests and for data kept in memory); it owns neither.
//
// Reading never goes past the data: a string record whose count runs past the end raises
// CMyException(Translate("String expected reading file")) before anything is allocated for it (a
// count of 0 or below is an empty string), and an integer, boolean or real that is not there whole
// raises CMyException(Translate("Unexpected end of explode data")).
//
// Writing counts every write the file took only in part (m_shortWrites); FlushStream writes out
// what the file layer still buffers and tells whether the stream was written whole. A save must
// call it before closing the file and treat false as a failed save (a full disk, for instance).
#pragma once

#include "splinta/persistence/FileLayer.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

constexpr int32_t StringRecordMark = 0x000B11BE;

struct FileStream_t {
    explicit FileStream_t(FileSlot_t* file) : m_file(file) {}
    // Reads from / writes into the vector, starting at its beginning (writing overwrites, then
    // appends).
    explicit FileStream_t(std::vector<uint8_t>& memory) : m_memory(&memory) {}

    int32_t m_position = 0;       // remembered by TryReadStreamString
    FileSlot_t* m_file = nullptr; // the open file, or null for a memory stream
    std::vector<uint8_t>* m_memory = nullptr;
    int32_t m_memoryPosition = 0;
    uint32_t m_shortWrites = 0; // writes the file took only in part
};

void WriteStreamString(FileStream_t& stream, std::string_view text);
// False, with the position unchanged, when the next item is not a string record.
bool TryReadStreamString(FileStream_t& stream, std::string& text);
// Raises CMyException(Translate("String expected reading file")) when no string record follows.
std::string ReadStreamString(FileStream_t& stream);
// Raises CMyException("Keyword <keyword> expected") unless the next string record equals the
// keyword without regard to case.
void ExpectKeyword(FileStream_t& stream, std::string_view keyword);

// WriteStreamInt, WriteStreamBool (as the integer 0 or 1), WriteStreamReal, ReadStreamInt,
// ReadStreamBool (every nonzero integer is true) and ReadStreamReal are defined below: inline for
// memory streams, since a stream is mostly these fields.

// Logical position in the stream.
int32_t StreamTell(FileStream_t& stream);
// Writes out pending data; true when every write of the stream so far was taken whole.
bool FlushStream(FileStream_t& stream);

// ---- inline paths of memory streams (the save and the parse of every field) ----

namespace keyword_stream_detail {
int32_t ReadIntSlow(FileStream_t& stream);
double ReadRealSlow(FileStream_t& stream);
void WriteSlow(FileStream_t& stream, uint64_t value, uint32_t size); // the low size bytes

// The next n bytes of a memory stream where they lie, consumed; null when fewer are left (or the
// stream is a file's).
inline const uint8_t* Take(FileStream_t& s, uint32_t n)
{
    if constexpr (std::endian::native != std::endian::little)
        return nullptr;
    if (s.m_memory == nullptr || s.m_memoryPosition < 0)
        return nullptr;
    const size_t size = s.m_memory->size();
    const auto position = static_cast<size_t>(s.m_memoryPosition);
    if (position > size || size - position < n)
        return nullptr;
    s.m_memoryPosition += static_cast<int32_t>(n);
    return s.m_memory->data() + position;
}

// Appends to a memory stream that stands at its end (a save, field by field); false otherwise.
inline bool Append(FileStream_t& s, const void* bytes, uint32_t n)
{
    if constexpr (std::endian::native != std::endian::little)
        return false;
    if (s.m_memory == nullptr || static_cast<size_t>(s.m_memoryPosition) != s.m_memory->size())
        return false;
    const size_t at = s.m_memory->size();
    s.m_memory->resize(at + n);
    std::memcpy(s.m_memory->data() + at, bytes, n);
    s.m_memoryPosition += static_cast<int32_t>(n);
    return true;
}
} // namespace keyword_stream_detail

inline int32_t ReadStreamInt(FileStream_t& stream)
{
    if (const uint8_t* at = keyword_stream_detail::Take(stream, 4)) {
        int32_t value;
        std::memcpy(&value, at, 4);
        return value;
    }
    return keyword_stream_detail::ReadIntSlow(stream);
}
inline bool ReadStreamBool(FileStream_t& stream)
{
    return ReadStreamInt(stream) != 0;
}
inline double ReadStreamReal(FileStream_t& stream)
{
    if (const uint8_t* at = keyword_stream_detail::Take(stream, 8)) {
        double value;
        std::memcpy(&value, at, 8);
        return value;
    }
    return keyword_stream_detail::ReadRealSlow(stream);
}
inline void WriteStreamInt(FileStream_t& stream, int32_t value)
{
    if (!keyword_stream_detail::Append(stream, &value, 4))
        keyword_stream_detail::WriteSlow(stream, static_cast<uint32_t>(value), 4);
}
inline void WriteStreamBool(FileStream_t& stream, bool value)
{
    WriteStreamInt(stream, value ? 1 : 0);
}
inline void WriteStreamReal(FileStream_t& stream, double value)
{
    uint64_t bits;
    std::memcpy(&bits, &value, 8);
    if (!keyword_stream_detail::Append(stream, &bits, 8))
        keyword_stream_detail::WriteSlow(stream, bits, 8);
}
