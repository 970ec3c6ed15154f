#include "splinta/persistence/KeywordStream.h"

#include "splinta/settings/AnsiText.h"
#include "splinta/settings/AppSettings.h"
#include "splinta/persistence/MyException.h"

#include "platform/framework/CodePage.h"

#include <algorithm>
#include <cstring>

namespace {

uint32_t RawRead(FileStream_t& s, void* destination, uint32_t n)
{
    if (s.m_memory == nullptr) {
        return FileRead(s.m_file, destination, n);
    }
    const auto size = static_cast<int32_t>(s.m_memory->size());
    const uint32_t available =
        s.m_memoryPosition < size ? static_cast<uint32_t>(size - s.m_memoryPosition) : 0;
    const uint32_t k = std::min(n, available);
    if (k > 0) {
        std::memcpy(destination, s.m_memory->data() + s.m_memoryPosition, k);
    }
    s.m_memoryPosition += static_cast<int32_t>(k);
    return k;
}

void RawWrite(FileStream_t& s, const void* source, uint32_t n)
{
    if (s.m_memory == nullptr) {
        if (FileWrite(s.m_file, source, n) != n) {
            ++s.m_shortWrites;
        }
        return;
    }
    const auto end = static_cast<size_t>(s.m_memoryPosition) + n;
    if (s.m_memory->size() < end) {
        s.m_memory->resize(end);
    }
    std::memcpy(s.m_memory->data() + s.m_memoryPosition, source, n);
    s.m_memoryPosition += static_cast<int32_t>(n);
}

void RawSeek(FileStream_t& s, int32_t position)
{
    if (s.m_memory == nullptr) {
        FileSeek(s.m_file, position);
    } else {
        s.m_memoryPosition = position;
    }
}

int32_t RawLength(FileStream_t& s)
{
    return s.m_memory == nullptr ? FileLength(s.m_file) : static_cast<int32_t>(s.m_memory->size());
}

[[noreturn]] void RaiseStringExpected()
{
    throw CMyException(Translate("String expected reading file"));
}

[[noreturn]] void RaiseUnexpectedEnd()
{
    throw CMyException(Translate("Unexpected end of explode data"));
}

void PutLittleEndian(uint8_t* out, uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i) {
        out[i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

uint64_t GetLittleEndian(const uint8_t* in, int bytes)
{
    uint64_t value = 0;
    for (int i = 0; i < bytes; ++i) {
        value |= uint64_t(in[i]) << (8 * i);
    }
    return value;
}

void WriteWord(FileStream_t& s, uint32_t value)
{
    uint8_t bytes[4];
    PutLittleEndian(bytes, value, 4);
    RawWrite(s, bytes, 4);
}

// False when fewer than 4 bytes are left.
bool ReadWord(FileStream_t& s, uint32_t& value)
{
    uint8_t bytes[4];
    if (RawRead(s, bytes, 4) != 4) {
        return false;
    }
    value = static_cast<uint32_t>(GetLittleEndian(bytes, 4));
    return true;
}

} // namespace

int32_t StreamTell(FileStream_t& stream)
{
    return stream.m_memory == nullptr ? FileTell(stream.m_file) : stream.m_memoryPosition;
}

void WriteStreamString(FileStream_t& stream, std::string_view text)
{
    WriteWord(stream, static_cast<uint32_t>(StringRecordMark));
    WriteWord(stream, static_cast<uint32_t>(text.size()));
    if (text.empty()) {
        return;
    }
    std::vector<uint8_t> units(text.size() * 2);
    for (size_t i = 0; i < text.size(); ++i) {
        units[2 * i] = static_cast<uint8_t>(text[i]); // zero-extended: the byte is the unit
        units[2 * i + 1] = 0;
    }
    RawWrite(stream, units.data(), static_cast<uint32_t>(units.size()));
}

bool TryReadStreamString(FileStream_t& stream, std::string& text)
{
    text.clear();
    stream.m_position = StreamTell(stream);
    uint32_t mark = 0;
    if (!ReadWord(stream, mark) || mark != static_cast<uint32_t>(StringRecordMark)) {
        RawSeek(stream, stream.m_position);
        return false;
    }
    uint32_t word = 0;
    if (!ReadWord(stream, word)) {
        RaiseStringExpected();
    }
    // A count of 0 or below is an empty string: no units follow.
    const auto n = static_cast<int32_t>(word);
    if (n <= 0) {
        return true;
    }
    const int32_t left = RawLength(stream) - StreamTell(stream);
    if (left < 0 || n > left / 2) {
        RaiseStringExpected(); // checked before anything is allocated for the count
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(n) * 2);
    if (RawRead(stream, bytes.data(), static_cast<uint32_t>(bytes.size())) != bytes.size()) {
        RaiseStringExpected();
    }
    std::u16string units(static_cast<size_t>(n), u'\0');
    for (int32_t i = 0; i < n; ++i) {
        units[i] = static_cast<char16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
    }
    text = fw::Utf16ToAnsi(units);
    // The writer zero-extends every byte, so bytes 0x80-0x9F (euro sign, German quotes, ...) come
    // back as the C1 units of the same value; the Windows conversion maps those to the same bytes
    // again, where a strict one would lose them.
    for (int32_t i = 0; i < n; ++i) {
        if (units[i] >= 0x80 && units[i] <= 0x9F) {
            text[i] = static_cast<char>(units[i]);
        }
    }
    return true;
}

std::string ReadStreamString(FileStream_t& stream)
{
    std::string text;
    if (!TryReadStreamString(stream, text)) {
        RaiseStringExpected();
    }
    return text;
}

void ExpectKeyword(FileStream_t& stream, std::string_view keyword)
{
    std::string text;
    if (!TryReadStreamString(stream, text) || !AnsiEqualNoCase(text, keyword)) {
        throw CMyException("Keyword <" + std::string(keyword) + "> expected");
    }
}

void WriteStreamInt(FileStream_t& stream, int32_t value)
{
    WriteWord(stream, static_cast<uint32_t>(value));
}

void WriteStreamBool(FileStream_t& stream, bool value)
{
    WriteWord(stream, value ? 1u : 0u);
}

void WriteStreamReal(FileStream_t& stream, double value)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    uint8_t bytes[8];
    PutLittleEndian(bytes, bits, 8);
    RawWrite(stream, bytes, 8);
}

int32_t ReadStreamInt(FileStream_t& stream)
{
    uint32_t word = 0;
    if (!ReadWord(stream, word)) {
        RaiseUnexpectedEnd();
    }
    return static_cast<int32_t>(word);
}

bool ReadStreamBool(FileStream_t& stream)
{
    return ReadStreamInt(stream) != 0;
}

double ReadStreamReal(FileStream_t& stream)
{
    uint8_t bytes[8];
    if (RawRead(stream, bytes, 8) != 8) {
        RaiseUnexpectedEnd();
    }
    const uint64_t bits = GetLittleEndian(bytes, 8);
    double value = 0.0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

bool FlushStream(FileStream_t& stream)
{
    if (stream.m_memory == nullptr && !FileFlush(stream.m_file)) {
        ++stream.m_shortWrites;
    }
    return stream.m_shortWrites == 0;
}
