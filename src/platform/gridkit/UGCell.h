// One cell of a grid: its content (text, or a number shown without loss) and its look.
#pragma once

#include "platform/framework/Colour.h"

#include <string>

namespace ug {

class CUGCell {
public:
    // Text clears the number; a number replaces the text.
    void SetText(const std::string& text);
    // The text shown: the text, or the number with at most five decimals, trailing zeros dropped
    // and the user's decimal separator (NumberFormat.h).
    std::string GetText() const;
    void SetNumber(double value);
    // The number, or the text read as the grid reads numbers (ReadNumber; no number gives 0).
    double GetNumber() const;
    bool IsNumber() const { return m_isNumber; }

    // Check-box state lives in the number: 1 ticked, 0 not.
    void SetBool(bool ticked) { SetNumber(ticked ? 1.0 : 0.0); }
    bool GetBool() const { return GetNumber() != 0.0; }

    void SetBackColor(fw::COLORREF colour) { m_back = colour; }
    fw::COLORREF GetBackColor() const { return m_back; }
    void SetCellType(long type) { m_type = type; }
    long GetCellType() const { return m_type; }
    void SetCellTypeEx(long style) { m_typeEx = style; }
    long GetCellTypeEx() const { return m_typeEx; }
    void SetReadOnly(bool readOnly) { m_readOnly = readOnly; }
    bool GetReadOnly() const { return m_readOnly; }
    // The choices of a drop list, each followed by a line feed.
    void SetLabelText(const std::string& text) { m_label = text; }
    const std::string& GetLabelText() const { return m_label; }

    // The display form of a number, in the user's format.
    static std::string FormatNumber(double value);

private:
    std::string m_text;
    double m_number = 0.0;
    bool m_isNumber = false;
    fw::COLORREF m_back = 0x00FFFFFF;
    long m_type = 0;
    long m_typeEx = 0;
    bool m_readOnly = false;
    std::string m_label;
};

} // namespace ug
