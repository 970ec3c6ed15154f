#pragma once
// GridColumnDef: one column of a grid as its static table states it. A grid's table, indexed by
// its column enum, drives the set-up of its cells, the column widths and the heading titles.

#include <cstdint>

struct GridColumnDef {
    // Lookup key of the heading title (shown through Translate).
    const char* title;
    // Pixels; kSharedWidth takes a share of the width the fixed columns leave.
    int32_t width;
    // The kit's cell type: 0 text, 1 drop list, 2 check box.
    int32_t cellType;
    bool readOnly;
    // Host colour index of the cell background.
    uint8_t colourIndex;
};

inline constexpr int32_t kSharedWidth = -1;
