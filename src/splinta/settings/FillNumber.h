#pragma once
// Numbers put into translated patterns. A translation is never handed to a formatting function: a
// stray conversion in it ("%s") must not read what was never passed.

#include <initializer_list>
#include <string>

// Each "%d" of the pattern, in order, replaced by the next number; "%d" beyond the numbers, and
// every other conversion, stay as they stand.
inline std::string FillNumbers(const std::string& pattern, std::initializer_list<long long> numbers)
{
    std::string text = pattern;
    size_t from = 0;
    for (long long n : numbers) {
        const auto at = text.find("%d", from);
        if (at == std::string::npos)
            break;
        const std::string digits = std::to_string(n);
        text.replace(at, 2, digits);
        from = at + digits.size();
    }
    return text;
}

// The first "%d" replaced by the number.
inline std::string FillNumber(const std::string& pattern, int number)
{
    return FillNumbers(pattern, {number});
}
