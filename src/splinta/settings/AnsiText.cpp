/*
 * Folds single bytes to lower case and compares texts byte by byte on that basis, without using
 * the locale.
 */
#include "splinta/settings/AnsiText.h"

char AnsiToLower(char c)
{
    // Plain char may be signed; without the cast, letters from 0x80 up would be negative and miss
    // the ranges below.
    const auto u = static_cast<unsigned char>(c);
    // 0xD7 is the multiplication sign, which has no lower case.
    if ((u >= 'A' && u <= 'Z') || (u >= 0xC0 && u <= 0xDE && u != 0xD7)) {
        return static_cast<char>(u + 0x20);
    }
    switch (u) {
    case 0x8A: // S caron
    case 0x8C: // OE
    case 0x8E: // Z caron
        return static_cast<char>(u + 0x10);
    case 0x9F: // Y diaeresis
        return static_cast<char>(0xFF);
    default:
        return c;
    }
}

bool AnsiEqualNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (AnsiToLower(a[i]) != AnsiToLower(b[i])) {
            return false;
        }
    }
    return true;
}
