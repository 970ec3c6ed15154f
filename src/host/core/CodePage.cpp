/*
 * Converts texts between Windows-1252 and UTF-8 by way of code points. One table serves both
 * directions: indexed by byte on the way to UTF-8, searched by code point on the way back. Going
 * to UTF-8 refuses no byte; coming back stops at the first malformed sequence or character without
 * a byte.
 */
#include "host/core/CodePage.h"

#include <cstdint>

namespace ostrana {

namespace {
// Code points of the bytes 0x80..0x9F; the others are their own code point.
constexpr char16_t High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                               0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                               0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                               0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// U+20AC is found at index 0 and becomes byte 0x80, while code point 0x80 itself is not in the
// table and is refused.
bool ToByte(uint32_t cp, char& out)
{
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
        out = static_cast<char>(cp);
        return true;
    }
    for (int i = 0; i < 32; ++i)
        if (High[i] == cp) {
            out = static_cast<char>(0x80 + i);
            return true;
        }
    return false;
}
} // namespace

std::string AnsiToUtf8(const std::string& ansi)
{
    std::string out;
    out.reserve(ansi.size());
    for (char c : ansi) {
        auto b = static_cast<uint8_t>(c);
        // Byte 0x80 becomes U+20AC and goes out as E2 82 AC; no code point here exceeds 0xFFFF, so
        // three bytes are enough.
        uint32_t cp = b >= 0x80 && b < 0xA0 ? High[b - 0x80] : b;
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

bool Utf8ToAnsi(const std::string& utf8, std::string& ansi)
{
    ansi.clear();
    ansi.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        auto b = static_cast<uint8_t>(utf8[i]);
        int extra = b < 0x80             ? 0
                    : (b & 0xE0) == 0xC0 ? 1
                    : (b & 0xF0) == 0xE0 ? 2
                    : (b & 0xF8) == 0xF0 ? 3
                                         : -1;
        if (extra < 0 || utf8.size() - i <= static_cast<size_t>(extra))
            return false;
        // The shift leaves the lead byte's own bits: mask 0x1F, 0x0F or 0x07 for one, two or three
        // further bytes.
        uint32_t cp = extra == 0 ? b : b & (0x3F >> extra);
        for (int k = 1; k <= extra; ++k) {
            auto c = static_cast<uint8_t>(utf8[i + k]);
            if ((c & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (c & 0x3F);
        }
        // Smallest code point for each length: C0 80 decodes to 0, below 0x80, and is refused as
        // overlong.
        constexpr uint32_t Least[4] = {0, 0x80, 0x800, 0x10000};
        char out;
        if (cp < Least[extra] || !ToByte(cp, out))
            return false; // an overlong form, or no byte for the character
        ansi += out;
        i += static_cast<size_t>(extra) + 1;
    }
    return true;
}

} // namespace ostrana
