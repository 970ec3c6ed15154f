// The "ANSI code page" of the platform: Windows-1252. Narrow strings in the module hold
// Windows-1252 text; these are the only conversions to and from other encodings.
#pragma once

#include <string>
#include <string_view>

namespace fw {

// Windows-1252 bytes to UTF-16 units. Every byte maps; the five bytes that Windows-1252 leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to the C1 control of the same value, as Windows does.
std::u16string AnsiToUtf16(std::string_view ansi);

// UTF-16 units to Windows-1252. A unit with no Windows-1252 character becomes '?'.
std::string Utf16ToAnsi(std::u16string_view units);

// UTF-8 to and from Windows-1252 (characters outside Windows-1252 become '?').
std::string AnsiToUtf8(std::string_view ansi);
std::string Utf8ToAnsi(std::string_view utf8);

// True when the bytes are well-formed UTF-8 (no overlongs, no surrogates, nothing above U+10FFFF).
bool IsValidUtf8(std::string_view bytes);

} // namespace fw
