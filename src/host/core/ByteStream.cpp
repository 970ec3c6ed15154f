/*
 * Moves bytes through a 1 MiB buffer between callers and a sink or a file, or reads them straight
 * from memory. Writes gather in the buffer and reach the sink when a piece no longer fits or when
 * Finish runs; without Finish the last bytes are lost. One refusal by the sink is remembered, and
 * nothing more is handed to it. The reader keeps a window of bytes, refills it from the file once
 * it is used up, and throws StreamError when the input ends early or a read fails.
 */
#include "host/core/ByteStream.h"

#include <algorithm>
#include <cerrno>
#include <unistd.h>

namespace ostrana {

namespace {
constexpr size_t kBufferSize = size_t{1} << 20;
}

// The sink is kept by reference and must outlive the writer.
StreamWriter::StreamWriter(const ByteSink& sink) : m_sink(sink), m_buffer(kBufferSize) {}

void StreamWriter::Text(const std::string& s)
{
    U32(static_cast<uint32_t>(s.size()));
    Put(s.data(), s.size());
}

void StreamWriter::Flush()
{
    if (m_used > 0 && !m_failed && !m_sink(m_buffer.data(), m_used))
        m_failed = true;
    // Emptied even after a refusal, so later writes still find room; their bytes are dropped.
    m_used = 0;
}

void StreamWriter::PutSlow(const void* data, size_t size)
{
    Flush();
    if (size >= m_buffer.size()) {
        if (!m_failed && !m_sink(static_cast<const char*>(data), size))
            m_failed = true;
        return;
    }
    std::memcpy(m_buffer.data(), data, size);
    m_used = size;
}

bool StreamWriter::Finish()
{
    Flush();
    return !m_failed;
}

StreamReader::StreamReader(const char* data, size_t size)
    : m_size(size), m_start(data), m_pos(data), m_end(data + size)
{}

StreamReader::StreamReader(int fd, uint64_t size) : m_fd(fd), m_size(size), m_buffer(kBufferSize)
{
    m_start = m_pos = m_end = m_buffer.data();
}

void StreamReader::Fail(const std::string& what) const
{
    throw StreamError{what + " (at byte " + std::to_string(Offset()) + ")"};
}

void StreamReader::Refill()
{
    // Call only with the window used up: whatever lies between m_pos and m_end is counted as
    // consumed and lost.
    m_consumed += static_cast<uint64_t>(m_end - m_start);
    m_start = m_pos = m_end = m_buffer.data();
    if (m_fd < 0)
        return;
    const size_t want = static_cast<size_t>(std::min<uint64_t>(m_buffer.size(), m_size - m_consumed));
    size_t got = 0;
    while (got < want) {
        const ssize_t n = ::read(m_fd, m_buffer.data() + got, want - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw StreamError{std::string("cannot read: ") + std::strerror(errno)};
        if (n == 0)
            break; // shorter than it was: the end is reported where it is missed
        got += static_cast<size_t>(n);
    }
    m_end = m_buffer.data() + got;
    // Lowering the size keeps Left true: a file given as 100 bytes that yields 60 has 60 in all.
    if (got < want)
        m_size = m_consumed + got;
}

void StreamReader::TakeSlow(void* into, size_t size)
{
    if (size > Left())
        Fail("the file ends early");
    char* out = static_cast<char*>(into);
    while (size > 0) {
        if (m_pos == m_end) {
            // Large pieces go straight from the file to their place.
            if (m_fd >= 0 && size >= m_buffer.size()) {
                m_consumed += static_cast<uint64_t>(m_end - m_start);
                m_start = m_pos = m_end = m_buffer.data();
                size_t got = 0;
                while (got < size) {
                    const ssize_t n = ::read(m_fd, out + got, size - got);
                    if (n < 0 && errno == EINTR)
                        continue;
                    if (n <= 0)
                        throw StreamError{n == 0 ? "the file ends early"
                                                 : std::string("cannot read: ") + std::strerror(errno)};
                    got += static_cast<size_t>(n);
                }
                m_consumed += size;
                return;
            }
            Refill();
            if (m_pos == m_end)
                Fail("the file ends early");
        }
        const size_t n = std::min(size, static_cast<size_t>(m_end - m_pos));
        std::memcpy(out, m_pos, n);
        m_pos += n;
        out += n;
        size -= n;
    }
}

uint32_t StreamReader::Count(size_t minBytes, const std::string& what)
{
    const uint32_t n = U32();
    // Dividing avoids an overflowing product: with 20 bytes left and items of 8, 20 / 8 = 2, so a
    // count of 3 is refused.
    if (minBytes > 0 && n > Left() / minBytes)
        Fail(what + ": " + std::to_string(n) + " items cannot fit in the " + std::to_string(Left()) +
             " bytes left");
    return n;
}

std::string StreamReader::Text(const std::string& what, size_t maxSize)
{
    // Checked as a count of one-byte items before the string is allocated, so a damaged length
    // cannot ask for more memory than there are bytes left.
    const uint32_t n = Count(1, what);
    if (n > maxSize)
        Fail(what + ": longer than " + std::to_string(maxSize) + " bytes");
    std::string s(n, '\0');
    Take(s.data(), n);
    return s;
}

} // namespace ostrana
