/*
 * Keeps a cell's content as text or as a number, whichever was set last, and converts on reading,
 * so rounding for display never alters the stored number.
 */
#include "UGCell.h"

#include "NumberFormat.h"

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
    return m_isNumber ? m_number : ReadNumber(m_text);
}

std::string CUGCell::FormatNumber(double value)
{
    return ug::FormatNumber(value);
}

} // namespace ug
