/*
 * Shows colour records as the rows of a one-column grid and lets the user recolour them. Fill
 * replaces the grid's copy of the records, ShowRows paints from it, and a double click changes one
 * record there and paints again.
 */
#include "splinta/ui/dialogs/MyGridColourOptions.h"

#include "platform/gridkit/UGDefines.h"
#include "splinta/plugin/HostOps.h"
#include "splinta/settings/AppSettings.h"

CMyGridColourOptions::CMyGridColourOptions() = default;
CMyGridColourOptions::~CMyGridColourOptions() = default;

void CMyGridColourOptions::OnSetup()
{
    const fw::CRect rect = GetWindowRect();
    SetVScrollMode(ug::UG_SCROLLTRACKING);
    SetHScrollMode(ug::UG_SCROLLTRACKING);
    SetDefColWidth(86);
    SetNumberCols(1);
    // Without side and top headings the single column can take the whole window width.
    SetSH_Width(0);
    SetTH_Height(0);
    SetColWidth(0, rect.Width());
    AdjustComponentSizes();
}

void CMyGridColourOptions::Fill(const CColourData* options, int count)
{
    m_options.assign(options, options + count);
    ShowRows();
}

void CMyGridColourOptions::ShowRows()
{
    SetNumberRows(static_cast<long>(m_options.size()));
    for (long row = 0; row < static_cast<long>(m_options.size()); ++row) {
        QuickSetText(0, row, Translate(std::string_view(m_options[row].m_description)));
        QuickSetBackColor(0, row, m_options[row].m_rgb);
    }
    RedrawAll();
}

void CMyGridColourOptions::OnDClicked(int, long row, const fw::CRect*, const fw::CPoint*, bool)
{
    // Rows outside the records, such as a negative heading row, have nothing to edit.
    if (row < 0 || row >= static_cast<long>(m_options.size()))
        return;
    CColourData& option = m_options[row];
    // The chooser works on 32-bit locals, while the record keeps its index in 16 bits. They start
    // with the present values, so a cancelled choice writes the same ones back.
    uint32_t colour = option.m_colour;
    uint32_t rgb = option.m_rgb;
    // The host writes the chosen index and its RGB; a cancelled chooser leaves both.
    ChooseColour(&colour, &rgb);
    option.m_colour = static_cast<uint16_t>(colour & 0xFFFF);
    option.m_rgb = rgb;
    ShowRows();
}
