// How the grid shows and reads numbers. On screen a number has at most five decimals, trailing
// zeros dropped, and the user's decimal separator. Reading text as a number forgives the user's
// thousands separators and currency symbol. Neither depends on the C library's current locale,
// which the toolkit sets from the environment.
#pragma once

#include <string>

namespace ug {

struct NumberFormat {
    std::string decimal = "."; // Windows-1252
    std::string thousands = ",";
    std::string currency;

    // The user's separators and currency symbol, from the environment's locale; read once.
    static const NumberFormat& User();
};

std::string FormatNumber(double value, const NumberFormat& format = NumberFormat::User());

// Thousands separators and the currency symbol removed, the decimal separator made '.', then read as
// the C library reads a decimal number in the "C" locale: the number the text starts with (after
// blanks), 0 when it starts with none or the number is not finite ("inf", "nan", out of range).
double ReadNumber(const std::string& text, const NumberFormat& format = NumberFormat::User());

} // namespace ug
