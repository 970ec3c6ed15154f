// Says in words where and why a text is no JSON: "line 4894: a value is missing", from the
// parser's byte position and its own message, which is for programmers.
#pragma once

#include <cstddef>
#include <string>

namespace ostrana {

std::string ReadableJsonError(const std::string& text, size_t byte, const std::string& parserMessage);

} // namespace ostrana
