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

#include <cstdint>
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

void WriteStreamInt(FileStream_t& stream, int32_t value);
void WriteStreamBool(FileStream_t& stream, bool value); // as the integer 0 or 1
void WriteStreamReal(FileStream_t& stream, double value);
int32_t ReadStreamInt(FileStream_t& stream);
bool ReadStreamBool(FileStream_t& stream); // every nonzero integer is true
double ReadStreamReal(FileStream_t& stream);

// Logical position in the stream.
int32_t StreamTell(FileStream_t& stream);
// Writes out pending data; true when every write of the stream so far was taken whole.
bool FlushStream(FileStream_t& stream);
