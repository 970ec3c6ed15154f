#pragma once
// The columns of the axes grid, in order. Read-only and colour index are not used by that grid.

#include "splinta/ui/grids/GridColumnDef.h"

#include <array>
#include <cstddef>

enum class AxisColumn : int {
    Kind,   // "Type": drop list of the kind names
    Name,   // "Name"
    Length, // "Length" (a number)
    Active, // "En"
    Count
};

inline constexpr std::array<GridColumnDef, static_cast<std::size_t>(AxisColumn::Count)> AxisGridColumns = {{
    {"Type", 80, 1, false, 15},
    {"Name", kSharedWidth, 0, false, 15},
    {"Length", 50, 0, false, 15},
    {"En", 25, 2, false, 15},
}};

constexpr int Col(AxisColumn c)
{
    return static_cast<int>(c);
}
