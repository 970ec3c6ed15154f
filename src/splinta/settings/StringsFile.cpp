#include "splinta/settings/StringsFile.h"

#include "platform/framework/CodePage.h"

#include <cstring>
#include <string>

namespace {

// Length of the UTF-8 sequence that a lead byte opens (0 for a continuation or invalid byte).
size_t Utf8SequenceLength(unsigned char lead)
{
    return lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
}

// Bytes at the end of piece that begin a sequence the piece does not complete.
size_t IncompleteTail(const char* piece, size_t length)
{
    for (size_t back = 1; back <= 3 && back <= length; ++back) {
        const auto b = static_cast<unsigned char>(piece[length - back]);
        if ((b & 0xC0) == 0x80) {
            continue; // continuation byte: look further back for its lead
        }
        const size_t need = Utf8SequenceLength(b);
        return need > back ? back : 0;
    }
    return 0;
}

// The Western European OEM code page (850), 0x80 to 0xFF, as Unicode; what Windows-1252 lacks
// (box drawing and a few letters) turns into '?' on the way to Windows-1252.
constexpr char16_t kOem850High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x00C1, 0x00C2, 0x00C0, 0x00A9, 0x2563, 0x2551, 0x2557, 0x255D, 0x00A2, 0x00A5, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x00A4, 0x00F0, 0x00D0, 0x00CA, 0x00CB, 0x00C8, 0x0131, 0x00CD, 0x00CE, 0x00CF, 0x2518, 0x250C,
    0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580, 0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE,
    0x00DE, 0x00DA, 0x00DB, 0x00D9, 0x00FD, 0x00DD, 0x00AF, 0x00B4, 0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6,
    0x00A7, 0x00F7, 0x00B8, 0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0};

void OemToAnsiInPlace(char* text)
{
    std::u16string units;
    for (const char* p = text; *p != '\0'; ++p) {
        const auto b = static_cast<unsigned char>(*p);
        units.push_back(b < 0x80 ? char16_t(b) : kOem850High[b - 0x80]);
    }
    const std::string ansi = fw::Utf16ToAnsi(units); // one byte per unit: same length
    std::memcpy(text, ansi.data(), ansi.size());
}

} // namespace

CStringsFile::~CStringsFile()
{
    Close();
}

bool CStringsFile::Open(const char* fileName)
{
    Close();
    if (fileName == nullptr) {
        return false;
    }
    m_tooLarge = false;
    m_stream = std::fopen(fileName, "r");
    if (m_stream == nullptr) {
        return false;
    }
    if (std::fseek(m_stream, 0, SEEK_END) != 0 || std::ftell(m_stream) > kMaxFileSize) {
        m_tooLarge = true;
        Close();
        return false;
    }
    std::rewind(m_stream);
    // Decide the encoding once, from the whole file: a Windows-1252 file with accented letters is
    // practically never valid UTF-8, and a pure ASCII file reads the same either way.
    std::string all;
    char chunk[4096];
    size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, m_stream)) > 0) {
        all.append(chunk, got);
    }
    bool nonAscii = false;
    for (char c : all) {
        if (static_cast<unsigned char>(c) >= 0x80) {
            nonAscii = true;
            break;
        }
    }
    m_utf8 = nonAscii && fw::IsValidUtf8(all);
    std::rewind(m_stream);
    return true;
}

bool CStringsFile::Close()
{
    if (m_stream == nullptr) {
        return false;
    }
    std::fclose(m_stream);
    m_stream = nullptr;
    m_utf8 = false;
    return true;
}

void CStringsFile::Rewind()
{
    if (m_stream != nullptr) {
        std::rewind(m_stream);
    }
}

int32_t CStringsFile::Tell()
{
    return m_stream != nullptr ? static_cast<int32_t>(std::ftell(m_stream)) : -1;
}

bool CStringsFile::Seek(int32_t position)
{
    return m_stream != nullptr && std::fseek(m_stream, position, SEEK_SET) == 0;
}

char* CStringsFile::ReadLine(char* buffer, uint16_t size)
{
    if (m_stream == nullptr || buffer == nullptr || size == 0) {
        return nullptr;
    }
    const long start = std::ftell(m_stream);
    // As fgets, with CR LF and a lone CR ending the line too (as LF).
    size_t n = 0;
    bool any = false;
    while (n + 1 < size) {
        const int c = getc_unlocked(m_stream);
        if (c == EOF) {
            break;
        }
        any = true;
        if (c == '\r') {
            const int next = getc_unlocked(m_stream);
            if (next != '\n' && next != EOF) {
                std::ungetc(next, m_stream);
            }
            buffer[n++] = '\n';
            break;
        }
        buffer[n++] = static_cast<char>(c);
        if (c == '\n') {
            break;
        }
    }
    if (!any) {
        return nullptr;
    }
    buffer[n] = '\0';
    if (m_oemConversion) {
        OemToAnsiInPlace(buffer);
        return buffer;
    }
    if (!m_utf8) {
        return buffer;
    }
    size_t length = std::strlen(buffer);
    if (length > 0 && buffer[length - 1] != '\n') {
        // A piece cut inside a character: leave the character for the next piece.
        const size_t tail = IncompleteTail(buffer, length);
        if (tail > 0 && tail < length && std::fseek(m_stream, -static_cast<long>(tail), SEEK_CUR) == 0) {
            length -= tail;
        }
    }
    std::string_view text(buffer, length);
    if (start == 0 && text.starts_with("\xEF\xBB\xBF")) {
        text.remove_prefix(3);
    }
    const std::string ansi = fw::Utf8ToAnsi(text); // never longer than its UTF-8 form
    std::memcpy(buffer, ansi.data(), ansi.size());
    buffer[ansi.size()] = '\0';
    return buffer;
}
