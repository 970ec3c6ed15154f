// Read-only INI reader over a line source (a CStringsFile opened on first use and kept open).
// Every lookup takes a section (nullptr: no section, the whole file), a key, a default and a
// from-start flag; with the flag clear it goes on from where the previous lookup stopped. Keys,
// section names and colour names compare without regard to case. Lines whose first character is
// an apostrophe are comments. The virtual slot order below is part of the reader's contract.
//
// The file is read once into an index of where each section begins and, for each section looked
// into, where each key's line stands, so a lookup from the start of a section reads one line
// instead of the file up to it. The index gives what reading line by line would give, the
// position the next lookup goes on from included; the file does not change while it is open.
#pragma once

#include "splinta/settings/IniFiles.h"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

class CCollectionOfStrings;

class CReadIni : public CIniFiles {
public:
    explicit CReadIni(const char* fileName = nullptr);
    // Reads from a line source the caller keeps alive (and owns); it is opened on the path if closed.
    CReadIni(CCollectionOfStrings& source, const char* fileName = nullptr);
    CReadIni(const CReadIni&) = delete;
    CReadIni& operator=(const CReadIni&) = delete;

    ~CReadIni() override; // slot 0
    // slot 1: opens the source if needed, rewinds it, line cursor 0
    virtual void Rewind();
    // slot 2: the line at the line cursor (at most 1023 characters, newline removed); false at the end
    virtual bool ReadNextLine(std::string& line);
    // slot 3: the whole rest of the key's line, leading blanks, tabs and '=' and trailing white
    // space removed
    virtual bool GetRestOfLine(const char* section, const char* key, std::string& value, const char* def,
                               bool fromStart = true);
    // slot 4: the value token of the key; true when the key was found (even if it had no value)
    virtual bool GetString(const char* section, const char* key, std::string& value, const char* def,
                           bool fromStart = true);
    // slot 5: BLACK 0 ... BRIGHT_WHITE 15, BACKGROUND -1, else the decimal value
    virtual int GetColour(const char* section, const char* key, int def, bool fromStart = true);
    virtual int GetInt(const char* section, const char* key, int def, bool fromStart = true); // 6
    virtual unsigned GetUnsigned(const char* section, const char* key, unsigned def,
                                 bool fromStart = true);                                             // 7
    virtual double GetReal(const char* section, const char* key, double def, bool fromStart = true); // 8
    // slot 9: the file holds degrees; the default and the result are radians
    virtual double GetAngle(const char* section, const char* key, double def, bool fromStart = true);
    // slot 10: "true", "1" or "yes" (any case) are true, any other value false
    virtual bool GetBool(const char* section, const char* key, bool def, bool fromStart = true);
    // slot 11: first token of the rest of the line as an integer, first character of the second
    // token; true only when both exist (the outputs are left alone otherwise)
    virtual bool GetIntAndChar(const char* section, const char* key, int& number, char& character,
                               bool fromStart = true);
    // slot 12: as slot 4 with trailing backslashes removed
    virtual bool GetPath(const char* section, const char* key, std::string& value, const char* def,
                         bool fromStart = true);
    virtual void Reset(); // slot 13: as slot 1
    // slot 14: reads lines (slot 2) up to one beginning with '[' and gives its name
    virtual bool NextSectionName(std::string& name);
    // slot 15: rewinds and finds the section's header; the section cursor is set after it
    virtual bool FindSection(const char* section);
    // slot 16: the next line of the section that is neither empty nor a comment; false at a header
    virtual bool NextSectionLine(std::string& line);
    // slot 17: key and value tokens of the next section line; false at a header or a line without
    // a token
    virtual bool NextSectionEntry(std::string& key, std::string& value);

    bool IsOpen() const;
    // The settings file was not read because of its size (the line source is a CStringsFile).
    bool FileTooLarge() const;

private:
    struct SectionIndex_t {
        int32_t m_start = 0; // just after the header line
        int32_t m_end =
            -1; // after the line that ends the section (or the file's end); -1 until the keys are indexed
        std::unordered_map<std::string, int32_t> m_keys; // folded key -> start of its first line
    };
    // Built on first use: every header line (folded, trimmed) and where its first occurrence ends.
    std::unordered_map<std::string, SectionIndex_t>& Sections();
    void IndexKeys(SectionIndex_t& section);

    bool EnsureOpen();
    bool ReadRaw(std::string& line, uint16_t size);
    bool FindSectionHeader(const char* section);
    // Looks the key up reading lines of at most lineSize - 1 characters; when found, restOfLine is
    // what follows the key's token.
    bool FindKey(const char* section, const char* key, bool fromStart, uint16_t lineSize,
                 std::string& restOfLine);
    // The value token of a found key; false when the key is missing or has no value.
    bool GetValue(const char* section, const char* key, bool fromStart, std::string& value);

    CCollectionOfStrings* m_source = nullptr;
    bool m_ownsSource = false;
    std::string m_buffer;
    int32_t m_lineCursor = 0;
    int32_t m_sectionCursor = 0;
    std::optional<std::unordered_map<std::string, SectionIndex_t>> m_sections;
    int32_t m_endOfFile = 0;
};
