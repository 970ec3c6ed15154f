/*
 * Packs messages into frames with a five-byte head and cuts them out again from a stream that may
 * break anywhere. After each Feed, Next is called until it answers false. ProgressPayload and
 * ParseProgress are the two sides of a progress frame's content.
 */
#include "host/cad/ReaderChannel.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <unistd.h>

namespace ostrana::cad {

bool SendFrame(int fd, FrameKind kind, std::string_view payload)
{
    char head[5];
    head[0] = static_cast<char>(kind);
    // The payload must fit 32 bits; the receiver refuses more than MaxFrame.
    const uint32_t n = static_cast<uint32_t>(payload.size());
    std::memcpy(head + 1, &n, 4);
    for (std::string_view part : {std::string_view(head, 5), payload}) {
        while (!part.empty()) {
            const ssize_t w = ::write(fd, part.data(), part.size());
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                return false;
            // A pipe may take only part of the bytes; the loop goes on with the rest.
            part.remove_prefix(static_cast<size_t>(w));
        }
    }
    return true;
}

bool FrameReader::Next(FrameKind& kind, std::string_view& payload, std::string* damaged)
{
    if (m_at == m_buffer.size()) {
        m_buffer.clear();
        m_at = 0;
    }
    const size_t left = m_buffer.size() - m_at;
    if (left < 5)
        return false;
    uint32_t n = 0;
    std::memcpy(&n, m_buffer.data() + m_at + 1, 4);
    const char k = m_buffer[m_at];
    if ((k != char(FrameKind::Progress) && k != char(FrameKind::Done)) || n > MaxFrame) {
        // m_at stays put, so later calls fail here too.
        if (damaged)
            *damaged = "the reader's answer is damaged";
        return false;
    }
    if (left - 5 < n) {
        m_buffer.reserve(m_at + 5 + n); // a large result arrives in one allocation
        return false;
    }
    kind = static_cast<FrameKind>(k);
    payload = std::string_view(m_buffer).substr(m_at + 5, n);
    m_at += 5 + n;
    return true;
}

std::string ProgressPayload(double fraction, const char* stage)
{
    std::string p(sizeof fraction, '\0');
    std::memcpy(p.data(), &fraction, sizeof fraction);
    return p + stage;
}

bool ParseProgress(std::string_view payload, double& fraction, std::string& stage)
{
    if (payload.size() < sizeof fraction)
        return false;
    std::memcpy(&fraction, payload.data(), sizeof fraction);
    if (!std::isfinite(fraction))
        return false;
    // 1.2 becomes 1; NaN had to be refused first, as clamp would let it through.
    fraction = std::clamp(fraction, 0.0, 1.0);
    stage.assign(payload.substr(sizeof fraction));
    return true;
}

} // namespace ostrana::cad
