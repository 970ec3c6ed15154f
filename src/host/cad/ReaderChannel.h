// What the reader process and the host say to each other over the child's pipe: frames of a kind
// byte, a 32-bit length and that many bytes. The child sends progress while it works and one last
// frame with the outcome; the host never writes to it (Cancel ends the child).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ostrana::cad {

enum class FrameKind : uint8_t { Progress = 'P', Done = 'D' };

// The largest frame the host takes (the import result of a large assembly).
constexpr uint32_t MaxFrame = uint32_t{1} << 30;

// Writes the whole frame; false when the pipe is gone.
bool SendFrame(int fd, FrameKind kind, std::string_view payload);

// Gathers bytes from the pipe and cuts them into frames.
class FrameReader {
public:
    void Feed(const char* bytes, size_t n) { m_buffer.append(bytes, n); }
    // True with the next whole frame, whose bytes stay valid until the next Feed or Next; false
    // when none is complete yet or the bytes are damaged (then `damaged` says what).
    bool Next(FrameKind& kind, std::string_view& payload, std::string* damaged);

private:
    std::string m_buffer;
    size_t m_at = 0;
};

std::string ProgressPayload(double fraction, const char* stage);
bool ParseProgress(std::string_view payload, double& fraction, std::string& stage);

} // namespace ostrana::cad
