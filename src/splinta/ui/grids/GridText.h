#pragma once
// Small helpers the grids share for their texts.

#include <string>

// The first "%d" of a translated pattern replaced by the number; a translation that lacks it (or
// has other conversions) is shown as it stands, never handed to a formatting function.
inline std::string FillNumber(const std::string& pattern, int number)
{
    std::string text = pattern;
    const auto at = text.find("%d");
    if (at != std::string::npos)
        text.replace(at, 2, std::to_string(number));
    return text;
}
