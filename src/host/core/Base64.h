// Base64 (RFC 4648, with padding) for the bytes that drawing files hold as text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ostrana {

std::string Encode64(const uint8_t* p, size_t n);
// False when the text is not valid base64.
bool Decode64(const std::string& s, std::vector<uint8_t>& out);

} // namespace ostrana
