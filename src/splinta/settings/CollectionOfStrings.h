// A source of text lines for the INI reader. Slots 1 to 7 are the line source proper; slots 8 to 13
// are defaults that a line source may keep. The slot order is part of the reader's contract.
#pragma once

#include <cstdint>
#include <string>

class CCollectionOfStrings {
public:
    CCollectionOfStrings() = default;
    CCollectionOfStrings(const CCollectionOfStrings&) = delete;
    CCollectionOfStrings& operator=(const CCollectionOfStrings&) = delete;

    virtual ~CCollectionOfStrings();                         // slot 0
    virtual bool Open(const char* fileName) = 0;             // slot 1
    virtual bool IsOpen() const = 0;                         // slot 2
    virtual bool Close() = 0;                                // slot 3
    virtual void Rewind() = 0;                               // slot 4
    virtual int32_t Tell() = 0;                              // slot 5
    virtual bool Seek(int32_t position) = 0;                 // slot 6
    virtual char* ReadLine(char* buffer, uint16_t size) = 0; // slot 7: nullptr at the end
    virtual int Count();                                     // slot 8: calls slot 9
    virtual int CountDefault();                              // slot 9: 0
    virtual void StringAt(int index, std::string& out);      // slot 10: an empty string
    virtual void Unused11(int argument);                     // slot 11: does nothing
    virtual void Unused12(int argument);                     // slot 12: does nothing
    virtual void Unused13();                                 // slot 13: does nothing

    // Lines read are converted from the OEM code page to Windows-1252 when set (off by default).
    bool m_oemConversion = false;
};
