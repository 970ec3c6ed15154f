// Inside the grid kit only: what a grid stores.
#pragma once

#include "UGCell.h"
#include "UGCtrl.h"

#include <vector>

namespace ug {

// Keeps the whole state of one grid: sizes, scroll modes, current cell and the cells themselves,
// split into a body, two heading strips and a corner. Cell maps a column and row onto that split,
// with -1 standing for a heading.
constexpr fw::COLORREF kHeadingFace = 0x00F0F0F0;

struct CUGCtrl::Data {
    int cols = 0;
    long rows = 0;
    int defColWidth = 75;
    int rowHeight = 20;
    int shWidth = 20;
    int thHeight = 20;
    std::vector<int> colWidths;
    std::vector<CUGCell> top;               // row -1, per column
    std::vector<CUGCell> side;              // column -1, per row
    CUGCell corner;                         // (-1, -1)
    std::vector<std::vector<CUGCell>> body; // [row][col]
    int curCol = -1;
    long curRow = -1;
    int vMode = UG_SCROLLNORMAL;
    int hMode = UG_SCROLLNORMAL;
    bool userSizing = true;
    bool hints = false;
    unsigned layoutChanges = 0; // counts row and column structure changes

    // The bounds come from cols and rows, not from the vectors, so top, side and body must be
    // resized together with them. With 3 columns, Cell(2, -1) is top[2], Cell(-1, -1) is the
    // corner and Cell(3, 0) is null.
    CUGCell* Cell(int col, long row)
    {
        if (col < -1 || col >= cols || row < -1 || row >= rows)
            return nullptr;
        if (row == -1)
            return col == -1 ? &corner : &top[size_t(col)];
        if (col == -1)
            return &side[size_t(row)];
        return &body[size_t(row)][size_t(col)];
    }
    const CUGCell* Cell(int col, long row) const { return const_cast<Data*>(this)->Cell(col, row); }

    static CUGCell HeadingCell()
    {
        CUGCell c;
        c.SetBackColor(kHeadingFace);
        return c;
    }
    std::vector<CUGCell> NewRow() const { return std::vector<CUGCell>(size_t(cols)); }
    int TotalColWidth() const
    {
        int w = 0;
        for (int x : colWidths)
            w += x;
        return w;
    }
};

} // namespace ug
