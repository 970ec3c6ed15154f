// Texts modules hand to the host (entity texts, embedded file, application and view names) are
// Windows-1252 bytes, as the module keeps them, and the host keeps them so: a module reads back
// the bytes it wrote. Drawing files hold them as UTF-8; these functions convert at the file.
// The five bytes Windows-1252 leaves unassigned map to the control characters of the same number,
// so every byte string converts and comes back unchanged.
#pragma once

#include <string>

namespace ostrana {

std::string AnsiToUtf8(const std::string& ansi);
// False (ansi unspecified) when the text is not UTF-8 or holds a character Windows-1252 cannot hold.
bool Utf8ToAnsi(const std::string& utf8, std::string& ansi);

} // namespace ostrana
