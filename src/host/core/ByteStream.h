// Little-endian byte streams of the drawing file: a buffered writer into a sink (a file, a text in
// memory, a checksum) and a bounded reader from a file or from memory. The reader never reads past
// its end and never takes a count for more items than the bytes left could hold; what is wrong
// throws StreamError with the place.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace ostrana {

static_assert(std::endian::native == std::endian::little,
              "the drawing file is written as the machine holds it");

// Takes the next bytes of a stream; false when they could not be taken (the stream then stops).
using ByteSink = std::function<bool(const char* data, size_t size)>;

class StreamWriter {
public:
    explicit StreamWriter(const ByteSink& sink);

    void U8(uint8_t v) { Put(&v, 1); }
    void U16(uint16_t v) { Put(&v, 2); }
    void U32(uint32_t v) { Put(&v, 4); }
    void U64(uint64_t v) { Put(&v, 8); }
    void F64(double v) { Put(&v, 8); }
    // A length (u32) and the bytes.
    void Text(const std::string& s);
    void Put(const void* data, size_t size)
    {
        if (size == 0)
            return; // an empty array's data() may be null, which memcpy must not get
        if (size <= m_buffer.size() - m_used) {
            std::memcpy(m_buffer.data() + m_used, data, size);
            m_used += size;
        } else {
            PutSlow(data, size);
        }
    }
    // Hands the rest to the sink; false when any of it did not go.
    bool Finish();
    bool Failed() const { return m_failed; }

private:
    void PutSlow(const void* data, size_t size);
    void Flush();

    const ByteSink& m_sink;
    std::vector<char> m_buffer;
    size_t m_used = 0;
    bool m_failed = false;
};

struct StreamError {
    std::string message;
};

class StreamReader {
public:
    // Reads the bytes in memory (kept by the caller).
    StreamReader(const char* data, size_t size);
    // Reads the open file of that size, from where it stands.
    StreamReader(int fd, uint64_t size);

    uint8_t U8() { return Get<uint8_t>(); }
    uint16_t U16() { return Get<uint16_t>(); }
    uint32_t U32() { return Get<uint32_t>(); }
    uint64_t U64() { return Get<uint64_t>(); }
    double F64() { return Get<double>(); }
    void Take(void* into, size_t size)
    {
        if (size == 0)
            return; // an empty array's data() may be null, which memcpy must not get
        if (size <= static_cast<size_t>(m_end - m_pos)) {
            std::memcpy(into, m_pos, size);
            m_pos += size;
        } else {
            TakeSlow(into, size);
        }
    }
    // A count of items each at least minBytes long, checked against the bytes left.
    uint32_t Count(size_t minBytes, const std::string& what);
    // A text of at most maxSize bytes.
    std::string Text(const std::string& what, size_t maxSize = SIZE_MAX);
    uint64_t Left() const { return m_size - Offset(); }
    uint64_t Offset() const { return m_consumed + static_cast<uint64_t>(m_pos - m_start); }
    [[noreturn]] void Fail(const std::string& what) const;

private:
    template <class T> T Get()
    {
        T v;
        Take(&v, sizeof v);
        return v;
    }
    void TakeSlow(void* into, size_t size);
    void Refill();

    int m_fd = -1;
    uint64_t m_size;
    uint64_t m_consumed = 0; // bytes before m_start
    std::vector<char> m_buffer;
    const char* m_start;
    const char* m_pos;
    const char* m_end;
};

} // namespace ostrana
