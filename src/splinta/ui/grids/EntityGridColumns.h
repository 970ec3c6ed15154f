#pragma once
// The columns of the entities grid, in order.

#include "splinta/ui/grids/GridColumnDef.h"

#include <array>
#include <cstddef>
#include <span>

enum class EntityColumn : int {
    Value,       // percentage, target position, "2D entity" or "Parallel with %d"
    Dynamic,     // "Dyn"
    Body,        // "3D": the entity is a 3D body
    GroupParent, // "GL"
    Enabled,     // "En"
    Name,        // the entity's name, where the host tells it (else the grid has no such column)
    Count
};

inline constexpr std::array<GridColumnDef, static_cast<std::size_t>(EntityColumn::Count)> EntityGridColumns =
    {{
        {"%", kSharedWidth, 0, false, 15},
        {"Dyn", 25, 2, false, 15},
        {"3D", 25, 2, true, 15},
        {"GL", 25, 2, true, 15},
        {"En", 25, 2, false, 15},
        {"Name", kSharedWidth, 0, true, 15},
    }};

// The columns a grid shows: all of them where the host tells entity names, else those before Name.
inline constexpr std::span<const GridColumnDef> EntityGridColumnsShown(bool withNames)
{
    return std::span<const GridColumnDef>(EntityGridColumns)
        .first(static_cast<std::size_t>(withNames ? EntityColumn::Count : EntityColumn::Name));
}

constexpr int Col(EntityColumn c)
{
    return static_cast<int>(c);
}
