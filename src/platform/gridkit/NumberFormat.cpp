/*
 * Turns numbers into cell text and cell text back into numbers, using the user's separators. The
 * user's format is read from the system locale on first use and then kept. Both conversions work
 * in '.' notation inside: writing swaps in the user's decimal separator last, reading swaps it out
 * just before parsing.
 */
#include "NumberFormat.h"

#include "platform/framework/QtText.h"

#include <QLocale>

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>

namespace ug {
namespace {

// A separator that Windows-1252 cannot hold cannot be typed into a cell either.
std::string Ansi(const QString& s)
{
    std::string a = fw::FromQString(s);
    return a.find('?') == std::string::npos ? a : std::string();
}

void RemoveAll(std::string& s, const std::string& what)
{
    // An empty string is found at every position, so the loop below would never end.
    if (what.empty())
        return;
    for (auto at = s.find(what); at != std::string::npos; at = s.find(what, at))
        s.erase(at, what.size());
}

void ReplaceAll(std::string& s, const std::string& what, const std::string& with)
{
    if (what.empty() || what == with)
        return;
    for (auto at = s.find(what); at != std::string::npos; at = s.find(what, at + with.size()))
        s.replace(at, what.size(), with);
}

locale_t CLocale()
{
    static locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return c;
}

} // namespace

const NumberFormat& NumberFormat::User()
{
    static const NumberFormat user = [] {
        const QLocale locale = QLocale::system();
        NumberFormat f;
        f.decimal = Ansi(QString(locale.decimalPoint()));
        if (f.decimal.empty())
            f.decimal = ".";
        f.thousands = Ansi(QString(locale.groupSeparator()));
        // With equal separators ReadNumber would strip the decimal one as well and read "1,5" as
        // 15.
        if (f.thousands == f.decimal)
            f.thousands.clear();
        f.currency = Ansi(locale.currencySymbol());
        return f;
    }();
    return user;
}

std::string FormatNumber(double value, const NumberFormat& format)
{
    char buf[400]; // the largest double in fixed notation, with five decimals
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 5);
    std::string s = ec == std::errc() ? std::string(buf, end) : std::string("0");
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0')
            s.pop_back();
        if (s.back() == '.')
            s.pop_back();
    }
    // -0.000001 is written as "-0.00000" and trimmed to "-0".
    if (s == "-0")
        s = "0";
    ReplaceAll(s, ".", format.decimal);
    return s;
}

double ReadNumber(const std::string& text, const NumberFormat& format)
{
    std::string s = text;
    // Thousands separators go before the decimal one becomes '.': with '.' and ',' "1.234,5" turns
    // into "1234,5", then 1234.5. In the other order the new point would be removed too.
    RemoveAll(s, format.thousands);
    RemoveAll(s, format.currency);
    ReplaceAll(s, format.decimal, ".");
    const double value =
        CLocale() ? strtod_l(s.c_str(), nullptr, CLocale()) : std::strtod(s.c_str(), nullptr);
    // "inf", "nan" and numbers beyond the range of a double are no number a cell can show.
    return std::isfinite(value) ? value : 0.0;
}

} // namespace ug
