/*
 * Turns bytes into padded base64 text and back, three bytes to four characters, with one table
 * that gives the character of a 6-bit value when encoding and the value of a character when
 * decoding.
 */
#include "host/core/Base64.h"

#include <cstring>

namespace ostrana {

namespace {
const char* const Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
} // namespace

std::string Encode64(const uint8_t* p, size_t n)
{
    std::string out;
    out.reserve((n + 2) / 3 * 4);
    for (size_t i = 0; i < n; i += 3) {
        uint32_t v = uint32_t(p[i]) << 16;
        if (i + 1 < n)
            v |= uint32_t(p[i + 1]) << 8;
        if (i + 2 < n)
            v |= p[i + 2];
        out += Alphabet[(v >> 18) & 63];
        out += Alphabet[(v >> 12) & 63];
        out += i + 1 < n ? Alphabet[(v >> 6) & 63] : '=';
        out += i + 2 < n ? Alphabet[v & 63] : '=';
    }
    return out;
}

bool Decode64(const std::string& s, std::vector<uint8_t>& out)
{
    if (s.size() % 4)
        return false;
    out.clear();
    out.reserve(s.size() / 4 * 3);
    for (size_t i = 0; i < s.size(); i += 4) {
        uint32_t v = 0;
        int pad = 0;
        for (int k = 0; k < 4; ++k) {
            char c = s[i + k];
            int d;
            // "QQ==" ends in two pads and gives the one byte 0x41; "QQ=A" fails, since after a pad
            // only another pad may follow.
            if (c == '=' && i + 4 == s.size() && k >= 2) {
                d = 0;
                ++pad;
            } else if (pad) {
                return false;
            } else {
                const char* q = std::strchr(Alphabet, c);
                // strchr also finds the terminating zero of the table, so a zero byte in the text
                // must be refused by its own test.
                if (!q || c == 0)
                    return false;
                d = static_cast<int>(q - Alphabet);
            }
            v = (v << 6) | static_cast<uint32_t>(d);
        }
        out.push_back(static_cast<uint8_t>(v >> 16));
        if (pad < 2)
            out.push_back(static_cast<uint8_t>(v >> 8));
        if (pad < 1)
            out.push_back(static_cast<uint8_t>(v));
    }
    return true;
}

} // namespace ostrana
