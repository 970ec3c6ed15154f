/*
 * Keeps the highlight colour options in step with three sources: a built-in table, the user's
 * profile and the host's palette. Loading starts from the table and overlays the stored indices,
 * storing writes the indices back, and the RGB values are filled in by a separate step that works
 * from the loaded indices.
 */
#include "splinta/ui/dialogs/ColourData.h"

#include "platform/framework/WinApp.h"
#include "splinta/plugin/HostOps.h"

const CColourData (&ColourOptionTable())[kColourOptionCount]
{
    static const CColourData table[kColourOptionCount] = {
        {228, 0x00FFFFFF, "Colour associated with current axis", "ColHilightAxis"},
        {167, 0x00FFFFFF, "Colour current entity", "ColHilightEntity"},
    };
    return table;
}

void LoadColourOptions(CColourData (&options)[kColourOptionCount])
{
    fw::CWinApp* app = fw::AfxGetApp();
    for (int i = 0; i < kColourOptionCount; ++i) {
        // The copy must come first, because the copied index is the fallback passed to
        // GetProfileInt: with no "ColHilightAxis" value stored, 228 stays.
        options[i] = ColourOptionTable()[i];
        if (app)
            options[i].m_colour = static_cast<uint16_t>(
                app->GetProfileInt(kColourProfileSection, options[i].m_key.c_str(), options[i].m_colour));
    }
}

void StoreColourOptions(const CColourData (&options)[kColourOptionCount])
{
    if (fw::CWinApp* app = fw::AfxGetApp())
        for (const CColourData& option : options)
            app->WriteProfileInt(kColourProfileSection, option.m_key.c_str(), option.m_colour);
}

void FillColourRgb(CColourData (&options)[kColourOptionCount])
{
    for (CColourData& option : options) {
        // Set afresh for each option, so an index the host does not answer shows white, not the
        // previous option's colour.
        uint32_t rgb = 0x00FFFFFF;
        GetColourRgb(option.m_colour, &rgb);
        option.m_rgb = rgb;
    }
}
