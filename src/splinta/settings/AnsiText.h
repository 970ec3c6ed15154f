// Case-insensitive comparison of Windows-1252 text, as the Western code page's collation folds
// letters: ASCII, the Latin-1 letters and the few extra letters Windows-1252 places in 0x80-0x9F.
#pragma once

#include <string_view>

char AnsiToLower(char c);
bool AnsiEqualNoCase(std::string_view a, std::string_view b);
