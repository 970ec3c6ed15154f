#pragma once
// CUGCtrlEx: the grid control with one width rule per column. Fixed columns keep their width; the
// shared columns divide what the side heading, the vertical scroll bar and the visible fixed
// columns leave of the grid window's width (remainder pixels stay empty at the right edge). The
// rules are made once, at construction, from the grid's column table. Since the rules own the
// widths, the user sizes neither the columns nor the headings; an edit ends where it was finished.

#include "platform/gridkit/UGCtrl.h"
#include "splinta/ui/grids/ColumnAdjustData.h"
#include "splinta/ui/grids/GridColumnDef.h"

namespace fw {
class CMenu;
}

#include <span>
#include <vector>

class CUGCtrlEx : public ug::CUGCtrl {
public:
    explicit CUGCtrlEx(std::span<const GridColumnDef> columns);
    ~CUGCtrlEx() override;

    // Gives every column its width by the rules; nothing while the grid has no window.
    void AdjustColumnWidths();

    const std::vector<ColumnAdjustData_t>& ColumnRules() const { return m_columns; }

    // The widths the rules give, for a window width, scroll bar width and side-heading width. A
    // shared column may come out at 0 or less when the fixed columns do not fit.
    static std::vector<int> ComputeColumnWidths(const std::vector<ColumnAdjustData_t>& columns,
                                                int windowWidth, int scrollBarWidth, int sideHeadingWidth);

    bool OnCanSizeCol(int col) override;
    bool OnCanSizeTopHdg() override;
    bool OnCanSizeSideHdg() override;
    bool OnEditContinue(int oldCol, long oldRow, int* newCol, long* newRow) override;

protected:
    // The set-up the grids share: no user sizing, tracking scroll bars, hints, one column per rule,
    // a 20-pixel side heading, the widths and the top heading's titles on the module's heading colour.
    void SetUpColumns();
    // The row marker (a right arrow in the side heading) on row, drawn at once.
    void ShowRowMarker(long row);
    // Opens menu at a point in the grid's client coordinates.
    void TrackMenuAt(fw::CMenu& menu, const fw::CPoint& point);

    // Remembers the cell of a right press or release, the one the menu's commands act on; true on
    // the release, when the menu opens.
    bool MenuRequested(int col, long row, int updn);

    std::vector<ColumnAdjustData_t> m_columns;
    int m_menuCol = -1;
    int m_menuRow = -1;
};
