#include "splinta/persistence/KeywordStream.h"

#include "splinta/persistence/MyException.h"
#include "splinta/settings/AnsiText.h"
#include "splinta/settings/AppSettings.h"

#include "platform/framework/CodePage.h"

#include <algorithm>
#include <bit>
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
    std::vector<uint8_t>& memory = *s.m_memory;
    const auto at = static_cast<size_t>(s.m_memoryPosition);
    const auto* bytes = static_cast<const uint8_t*>(source);
    if (at == memory.size()) {
        // Appending, as a save does field by field: no zero-filling of what is written next.
        memory.insert(memory.end(), bytes, bytes + n);
    } else {
        if (memory.size() < at + n) {
            memory.resize(at + n);
        }
        std::memcpy(memory.data() + at, bytes, n);
    }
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
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(out, &value, static_cast<size_t>(bytes)); // the low bytes come first
    } else {
        for (int i = 0; i < bytes; ++i) {
            out[i] = static_cast<uint8_t>(value >> (8 * i));
        }
    }
}

// A 32- or 64-bit word stored low byte first.
template <class Word> Word GetLittleEndian(const uint8_t* in)
{
    Word value = 0;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&value, in, sizeof value);
    } else {
        for (size_t i = 0; i < sizeof value; ++i) {
            value |= Word(in[i]) << (8 * i);
        }
    }
    return value;
}

// The next n bytes of a memory stream where they lie, consumed; null when fewer are left (or the
// stream is a file's).
const uint8_t* TakeInMemory(FileStream_t& s, uint32_t n)
{
    if (s.m_memory == nullptr || s.m_memoryPosition < 0) {
        return nullptr;
    }
    const size_t size = s.m_memory->size();
    const auto position = static_cast<size_t>(s.m_memoryPosition);
    if (position > size || size - position < n) {
        return nullptr;
    }
    const uint8_t* at = s.m_memory->data() + s.m_memoryPosition;
    s.m_memoryPosition += static_cast<int32_t>(n);
    return at;
}

// False when fewer than 4 bytes are left.
bool ReadWord(FileStream_t& s, uint32_t& value)
{
    if (const uint8_t* at = TakeInMemory(s, 4)) {
        value = GetLittleEndian<uint32_t>(at);
        return true;
    }
    uint8_t bytes[4];
    if (RawRead(s, bytes, 4) != 4) {
        return false;
    }
    value = GetLittleEndian<uint32_t>(bytes);
    return true;
}

} // namespace

int32_t StreamTell(FileStream_t& stream)
{
    return stream.m_memory == nullptr ? FileTell(stream.m_file) : stream.m_memoryPosition;
}

void WriteStreamString(FileStream_t& stream, std::string_view text)
{
    // The whole record in one write; a short one (every keyword) is made on the stack.
    constexpr size_t kShort = 64;
    uint8_t shortRecord[8 + 2 * kShort];
    std::vector<uint8_t> longRecord;
    uint8_t* record = shortRecord;
    if (text.size() > kShort) {
        longRecord.resize(8 + 2 * text.size());
        record = longRecord.data();
    }
    PutLittleEndian(record, static_cast<uint32_t>(StringRecordMark), 4);
    PutLittleEndian(record + 4, static_cast<uint32_t>(text.size()), 4);
    for (size_t i = 0; i < text.size(); ++i) {
        record[8 + 2 * i] = static_cast<uint8_t>(text[i]); // zero-extended: the byte is the unit
        record[8 + 2 * i + 1] = 0;
    }
    RawWrite(stream, record, static_cast<uint32_t>(8 + 2 * text.size()));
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
    if (stream.m_memory != nullptr) {
        // In memory the units are read where they lie; a text of units 0x01-0x7F (every keyword)
        // is those bytes, the same in Windows-1252.
        const uint8_t* units = stream.m_memory->data() + stream.m_memoryPosition;
        int32_t i = 0;
        while (i < n && units[2 * i + 1] == 0 && units[2 * i] != 0 && units[2 * i] < 0x80) {
            ++i;
        }
        if (i == n) {
            text.resize(static_cast<size_t>(n));
            for (i = 0; i < n; ++i) {
                text[static_cast<size_t>(i)] = static_cast<char>(units[2 * i]);
            }
            stream.m_memoryPosition += 2 * n;
            return true;
        }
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
    // In memory the keyword as written (the usual case) is compared where it lies.
    const auto n = static_cast<uint32_t>(keyword.size());
    if (stream.m_memory != nullptr && stream.m_memoryPosition >= 0) {
        const size_t size = stream.m_memory->size();
        const auto at = static_cast<size_t>(stream.m_memoryPosition);
        const uint8_t* record = stream.m_memory->data() + at;
        if (at <= size && size - at >= 8 + 2 * size_t{n} &&
            GetLittleEndian<uint32_t>(record) == static_cast<uint32_t>(StringRecordMark) &&
            GetLittleEndian<uint32_t>(record + 4) == n) {
            bool same = true;
            for (uint32_t i = 0; i < n && same; ++i) {
                same = record[8 + 2 * i] == static_cast<uint8_t>(keyword[i]) && record[9 + 2 * i] == 0;
            }
            if (same) {
                stream.m_position = static_cast<int32_t>(at);
                stream.m_memoryPosition += static_cast<int32_t>(8 + 2 * n);
                return;
            }
        }
    }
    std::string text;
    // The keyword as written (the usual case) is taken without the case-blind comparison.
    if (!TryReadStreamString(stream, text) || (text != keyword && !AnsiEqualNoCase(text, keyword))) {
        throw CMyException("Keyword <" + std::string(keyword) + "> expected");
    }
}

namespace keyword_stream_detail {

int32_t ReadIntSlow(FileStream_t& stream)
{
    uint32_t word = 0;
    if (!ReadWord(stream, word)) {
        RaiseUnexpectedEnd();
    }
    return static_cast<int32_t>(word);
}

double ReadRealSlow(FileStream_t& stream)
{
    uint8_t bytes[8];
    const uint8_t* at = TakeInMemory(stream, 8);
    if (at == nullptr) {
        if (RawRead(stream, bytes, 8) != 8) {
            RaiseUnexpectedEnd();
        }
        at = bytes;
    }
    const uint64_t bits = GetLittleEndian<uint64_t>(at);
    double value = 0.0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void WriteSlow(FileStream_t& stream, uint64_t value, uint32_t size)
{
    uint8_t out[8];
    PutLittleEndian(out, value, static_cast<int>(size));
    RawWrite(stream, out, size);
}

} // namespace keyword_stream_detail

bool FlushStream(FileStream_t& stream)
{
    if (stream.m_memory == nullptr && !FileFlush(stream.m_file)) {
        ++stream.m_shortWrites;
    }
    return stream.m_shortWrites == 0;
}
