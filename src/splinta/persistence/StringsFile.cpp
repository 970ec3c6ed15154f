#include "splinta/persistence/StringsFile.h"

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
    m_stream = std::fopen(fileName, "r");
    if (m_stream == nullptr) {
        return false;
    }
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
    if (std::fgets(buffer, size, m_stream) == nullptr) {
        return nullptr;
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
