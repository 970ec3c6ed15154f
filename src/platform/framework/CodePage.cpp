/*
 * Converts text between Windows-1252, UTF-16 and UTF-8 one character at a time. Two small helpers
 * hold the code page, one for each direction, and a single UTF-8 decoder serves both Utf8ToAnsi
 * and IsValidUtf8, so the two agree on what is malformed. The conversions report no failure: what
 * cannot be expressed becomes '?'.
 */
#include "CodePage.h"

#include <array>
#include <cstdint>

namespace fw {
namespace {

// Windows-1252 0x80..0x9F; the rest of the code page equals Latin-1.
constexpr std::array<char16_t, 32> kHigh = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                            0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                            0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                            0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char16_t ByteToUnit(unsigned char b)
{
    return (b >= 0x80 && b < 0xA0) ? kHigh[b - 0x80] : char16_t(b);
}

char UnitToByte(char32_t u)
{
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
        return char(u);
    // The five undefined bytes stand in the table as themselves, so U+0081 comes back as 0x81;
    // U+0080 is not in it and gives '?'.
    for (unsigned i = 0; i < kHigh.size(); ++i)
        if (kHigh[i] == u)
            return char(0x80 + i);
    return '?';
}

// Decodes one UTF-8 sequence at s[i]; returns false on a malformed one.
bool DecodeUtf8(std::string_view s, size_t& i, char32_t& out)
{
    const auto b0 = static_cast<unsigned char>(s[i]);
    int len = b0 < 0x80 ? 1 : (b0 >> 5) == 0x6 ? 2 : (b0 >> 4) == 0xE ? 3 : (b0 >> 3) == 0x1E ? 4 : 0;
    if (len == 0 || i + len > s.size())
        return false;
    char32_t cp = len == 1 ? b0 : len == 2 ? (b0 & 0x1F) : len == 3 ? (b0 & 0x0F) : (b0 & 0x07);
    for (int k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + k]);
        if ((b & 0xC0) != 0x80)
            return false;
        cp = (cp << 6) | (b & 0x3F);
    }
    // Smallest code point that needs each length: C0 80 decodes to 0, below the 0x80 for two
    // bytes, and is refused as overlong.
    static constexpr char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return false;
    // i and out change only on success; a caller that goes on after a failure must advance i
    // itself.
    i += len;
    out = cp;
    return true;
}

} // namespace

std::u16string AnsiToUtf16(std::string_view ansi)
{
    std::u16string out;
    out.reserve(ansi.size());
    for (char c : ansi)
        out.push_back(ByteToUnit(static_cast<unsigned char>(c)));
    return out;
}

std::string Utf16ToAnsi(std::u16string_view units)
{
    std::string out;
    out.reserve(units.size());
    for (char16_t u : units)
        out.push_back(UnitToByte(u));
    return out;
}

std::string AnsiToUtf8(std::string_view ansi)
{
    std::string out;
    out.reserve(ansi.size());
    for (char c : ansi) {
        const char32_t u = ByteToUnit(static_cast<unsigned char>(c));
        if (u < 0x80) {
            out.push_back(char(u));
        } else if (u < 0x800) {
            out.push_back(char(0xC0 | (u >> 6)));
            out.push_back(char(0x80 | (u & 0x3F)));
        } else {
            // Three bytes are enough, as the whole table lies below U+10000: byte 0x80 is U+20AC
            // and becomes E2 82 AC.
            out.push_back(char(0xE0 | (u >> 12)));
            out.push_back(char(0x80 | ((u >> 6) & 0x3F)));
            out.push_back(char(0x80 | (u & 0x3F)));
        }
    }
    return out;
}

std::string Utf8ToAnsi(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        char32_t cp = 0;
        if (DecodeUtf8(utf8, i, cp)) {
            out.push_back(UnitToByte(cp));
        } else {
            // One '?' per refused byte: a text ending in the cut sequence E2 82 gives two.
            out.push_back('?');
            ++i;
        }
    }
    return out;
}

bool IsValidUtf8(std::string_view bytes)
{
    for (size_t i = 0; i < bytes.size();) {
        char32_t cp = 0;
        if (!DecodeUtf8(bytes, i, cp))
            return false;
    }
    return true;
}

} // namespace fw
