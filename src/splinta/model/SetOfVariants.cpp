/*
 * Manages the module's one set of variations, which is built on first use and emptied through a
 * callback registered then.
 */
#include "splinta/model/SetOfVariants.h"

#include "splinta/plugin/VariationsHook.h"
#include "splinta/settings/AnsiText.h"
#include "splinta/settings/AppSettings.h"

void CSetOfVariants::ResetVariations()
{
    RemoveAll();
    // Emptying first makes this element a newly built default, not an old variation kept by a
    // resize.
    SetSize(1);
}

std::string CSetOfVariants::NewVariationName() const
{
    const std::string base = Translate("Variation");
    // Gaps are reused: with "Variation-2" and "variation-4" present, the answer is "Variation-3".
    for (int number = 2;; ++number) {
        std::string name = base + "-" + std::to_string(number);
        bool taken = false;
        for (const CVariant& variant : *this) {
            if (AnsiEqualNoCase(variant.m_name, name)) {
                taken = true;
                break;
            }
        }
        if (!taken)
            return name;
    }
}

void CSetOfVariants::ClearAllHighlights()
{
    for (CVariant& variant : *this)
        variant.m_axes.ClearHighlights();
}

namespace {

void EmptySetOfVariants()
{
    GetSetOfVariants().RemoveAll();
}

} // namespace

CSetOfVariants& GetSetOfVariants()
{
    static CSetOfVariants variants;
    // A static initializer runs once, so repeated calls do not register again.
    static const bool registered = (RegisterClearVariations(&EmptySetOfVariants), true);
    (void)registered;
    return variants;
}
