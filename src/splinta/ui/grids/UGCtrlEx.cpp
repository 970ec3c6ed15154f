/*
 * Turns a table of column definitions into one width rule per column and applies the rules to the
 * grid control. The constructor only stores the rules; SetUpColumns then creates the columns, and
 * it sets their number and the side heading's width before the first width calculation, which
 * reads both. AdjustColumnWidths can run again later and works from the window's width at that
 * moment. The popup helpers keep the clicked cell in members, so a menu command can still find it
 * after the click.
 */
#include "splinta/ui/grids/UGCtrlEx.h"

#include "platform/framework/Menu.h"
#include "splinta/settings/AppSettings.h"

#include <algorithm>

namespace {

constexpr fw::COLORREF kHeadingColour = 0x00E0B4B4;

} // namespace

CUGCtrlEx::CUGCtrlEx(std::span<const GridColumnDef> columns)
{
    m_columns.reserve(columns.size());
    int index = 0;
    for (const GridColumnDef& def : columns) {
        ColumnAdjustData_t rule;
        rule.index = index++;
        rule.width = def.width;
        rule.fixed = def.width != kSharedWidth;
        rule.visible = true;
        rule.title = Translate(def.title);
        m_columns.push_back(std::move(rule));
    }
}

CUGCtrlEx::~CUGCtrlEx()
{
    m_columns.clear();
}

std::vector<int> CUGCtrlEx::ComputeColumnWidths(const std::vector<ColumnAdjustData_t>& columns,
                                                int windowWidth, int scrollBarWidth, int sideHeadingWidth)
{
    int shared = 0;
    int fixedWidth = sideHeadingWidth;
    for (const ColumnAdjustData_t& c : columns) {
        if (!c.fixed)
            ++shared;
        else if (c.visible)
            fixedWidth += c.width;
    }
    const int free = windowWidth - scrollBarWidth - fixedWidth;
    std::vector<int> widths;
    widths.reserve(columns.size());
    // The division is reached only for a column counted in shared, so the divisor is at least 1.
    // Window 300, scroll bar 16, side heading 20 and one visible fixed column of 64 leave 200;
    // three shared columns get 66 each.
    for (const ColumnAdjustData_t& c : columns) {
        if (!c.visible)
            widths.push_back(0);
        else if (c.fixed)
            widths.push_back(c.width);
        else
            widths.push_back(free / shared);
    }
    return widths;
}

void CUGCtrlEx::AdjustColumnWidths()
{
    if (!IsWindow())
        return;
    const int windowWidth = GetWindowRect().Width();
    const std::vector<int> widths = ComputeColumnWidths(m_columns, windowWidth, GetVS_Width(), GetSH_Width());
    for (size_t i = 0; i < widths.size(); ++i)
        SetColWidth(m_columns[i].index, std::max(widths[i], 0)); // the kit takes no negative width
}

bool CUGCtrlEx::OnCanSizeCol(int)
{
    return false;
}

bool CUGCtrlEx::OnCanSizeTopHdg()
{
    return false;
}

bool CUGCtrlEx::OnCanSizeSideHdg()
{
    return false;
}

bool CUGCtrlEx::OnEditContinue(int, long, int*, long*)
{
    return false;
}

void CUGCtrlEx::SetUpColumns()
{
    SetUserSizingMode(false);
    SetVScrollMode(ug::UG_SCROLLTRACKING);
    SetHScrollMode(ug::UG_SCROLLTRACKING);
    EnableHints(true);
    SetNumberCols(int(m_columns.size()));
    SetSH_Width(20);
    AdjustColumnWidths();
    for (const ColumnAdjustData_t& column : m_columns) {
        QuickSetBackColor(column.index, -1, kHeadingColour);
        if (!column.title.empty())
            QuickSetText(column.index, -1, column.title);
    }
    AdjustComponentSizes();
}

void CUGCtrlEx::ShowRowMarker(long row)
{
    // Column -1 is the side heading, just as row -1 is the top heading in SetUpColumns.
    QuickSetCellType(-1, row, ug::UGCT_ARROW);
    QuickSetCellTypeEx(-1, row, ug::UGCT_ARROWRIGHT);
    RedrawCell(-1, row);
    UpdateWindow();
}

void CUGCtrlEx::TrackMenuAt(fw::CMenu& menu, const fw::CPoint& point)
{
    fw::CPoint screen = point;
    ClientToScreen(screen);
    menu.TrackPopupMenu(fw::TPM_LEFTALIGN | fw::TPM_RIGHTBUTTON, screen.x, screen.y, this);
}

bool CUGCtrlEx::MenuRequested(int col, long row, int updn)
{
    // Stored on the press as well as on the release, so the release has the last word.
    m_menuCol = col;
    m_menuRow = int(row);
    return updn == ug::UG_BUTTONUP;
}
