#pragma once
// CColourData: one highlight colour option. The host colour index is what is stored in the per-user
// profile (section "Options", value name = key) and passed to the highlight operations; the RGB
// value is only for showing it and is asked from the host before the options dialog opens.

#include "platform/framework/Colour.h"

#include <cstdint>
#include <string>

class CColourData {
public:
    uint16_t m_colour = 0;
    fw::COLORREF m_rgb = 0x00FFFFFF;
    // Lookup key of the text shown in the colour grid.
    std::string m_description;
    std::string m_key;
};

// The options in their order: the current axis's entities, then the current entity.
inline constexpr int kColourOptionCount = 2;
inline constexpr int kColourAxis = 0;
inline constexpr int kColourEntity = 1;
inline constexpr const char* kColourProfileSection = "Options";

// The module-wide table with the default colour indices 228 and 167.
const CColourData (&ColourOptionTable())[kColourOptionCount];

// Copies the table, then takes each colour index from the profile (the table's when it is missing).
// Without an application object the defaults stay.
void LoadColourOptions(CColourData (&options)[kColourOptionCount]);
// Writes each colour index to the profile under its key.
void StoreColourOptions(const CColourData (&options)[kColourOptionCount]);
// RGB of each colour index from the host (white where the host leaves it unset).
void FillColourRgb(CColourData (&options)[kColourOptionCount]);
