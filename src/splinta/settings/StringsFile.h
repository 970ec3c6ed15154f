// A text file read line by line through a C runtime stream; the line source of the INI reader.
// The file is Windows-1252 unless all of it decodes as UTF-8, in which case every line is handed
// out converted to Windows-1252 (characters it lacks become '?'), so callers always see
// Windows-1252. With OEM conversion on, the file is taken as the Western European OEM code page
// (850) instead. Lines are read in text mode: a CR LF line end reads as LF. Positions from Tell are
// byte offsets in the file.
#pragma once

#include "splinta/settings/CollectionOfStrings.h"

#include <cstdio>

class CStringsFile : public CCollectionOfStrings {
public:
    CStringsFile() = default;
    ~CStringsFile() override;

    bool Open(const char* fileName) override;
    bool IsOpen() const override { return m_stream != nullptr; }
    bool Close() override;
    void Rewind() override;
    int32_t Tell() override;
    bool Seek(int32_t position) override;
    // At most size - 1 characters, the newline kept when it fits; nullptr at the end of the file.
    char* ReadLine(char* buffer, uint16_t size) override;

    bool IsUtf8() const { return m_utf8; }

private:
    std::FILE* m_stream = nullptr;
    bool m_utf8 = false; // the whole file is UTF-8 with at least one non-ASCII character
};
