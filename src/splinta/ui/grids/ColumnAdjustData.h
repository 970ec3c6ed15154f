#pragma once
// ColumnAdjustData_t: the width rule of one grid column, made from its GridColumnDef when the grid
// is constructed and never changed afterwards.

#include <cstdint>
#include <string>

struct ColumnAdjustData_t {
    int32_t index = 0;  // the column number
    int32_t width = -1; // pixels when fixed; -1 shares the free width
    bool fixed = false; // width != -1
    bool visible = true;
    std::string title; // translated heading title
};
