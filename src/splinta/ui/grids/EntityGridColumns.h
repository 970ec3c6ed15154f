#pragma once
// The columns of the entities grid, in order.

#include "splinta/ui/grids/GridColumnDef.h"

#include <array>
#include <cstddef>

enum class EntityColumn : int {
    Value,       // percentage, target position, "2D entity" or "Parallel with %d"
    Dynamic,     // "Dyn"
    Body,        // "3D": the entity is a 3D body
    GroupParent, // "GL"
    Enabled,     // "En"
    Count
};

inline constexpr std::array<GridColumnDef, static_cast<std::size_t>(EntityColumn::Count)> EntityGridColumns =
    {{
        {"%", kSharedWidth, 0, false, 15},
        {"Dyn", 25, 2, false, 15},
        {"3D", 25, 2, true, 15},
        {"GL", 25, 2, true, 15},
        {"En", 25, 2, false, 15},
    }};

constexpr int Col(EntityColumn c)
{
    return static_cast<int>(c);
}
