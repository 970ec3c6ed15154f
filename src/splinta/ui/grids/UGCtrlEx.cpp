#include "splinta/ui/grids/UGCtrlEx.h"

#include "splinta/persistence/AppSettings.h"

#include <algorithm>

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
