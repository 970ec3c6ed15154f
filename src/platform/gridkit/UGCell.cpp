#include "UGCell.h"

#include <cstdio>
#include <cstdlib>

namespace ug {

void CUGCell::SetText(const std::string& text)
{
    m_text = text;
    m_isNumber = false;
    m_number = 0.0;
}

std::string CUGCell::GetText() const
{
    return m_isNumber ? FormatNumber(m_number) : m_text;
}

void CUGCell::SetNumber(double value)
{
    m_number = value;
    m_isNumber = true;
    m_text.clear();
}

double CUGCell::GetNumber() const
{
    return m_isNumber ? m_number : std::strtod(m_text.c_str(), nullptr);
}

std::string CUGCell::FormatNumber(double value)
{
    char buf[512]; // room for the largest double in fixed notation
    std::snprintf(buf, sizeof buf, "%.5f", value);
    std::string s = buf;
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0')
            s.pop_back();
        if (s.back() == '.')
            s.pop_back();
    }
    if (s == "-0")
        s = "0";
    return s;
}

} // namespace ug
