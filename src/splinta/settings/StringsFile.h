// A text file read line by line through a C runtime stream; the line source of the INI reader.
// The file is Windows-1252 unless all of it decodes as UTF-8, in which case every line is handed
// out converted to Windows-1252 (characters it lacks become '?'), so callers always see
// Windows-1252. With OEM conversion on, the file is taken as the Western European OEM code page
// (850) instead. Lines end at LF, CR LF or a lone CR (files from old Macintosh editors); each reads
// as LF. Positions from Tell are byte offsets in the file.
//
// A file above kMaxFileSize is not opened (TooLarge tells): a settings file holds translations of a
// few hundred texts, and one of a gigabyte would only exhaust the host's memory and time.
#pragma once

#include "splinta/settings/CollectionOfStrings.h"

#include <cstdio>

class CStringsFile : public CCollectionOfStrings {
public:
    static constexpr long kMaxFileSize = 16L << 20;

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
    // The last Open refused the file for its size.
    bool TooLarge() const { return m_tooLarge; }

private:
    std::FILE* m_stream = nullptr;
    bool m_utf8 = false; // the whole file is UTF-8 with at least one non-ASCII character
    bool m_tooLarge = false;
};
