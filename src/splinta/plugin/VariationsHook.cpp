/*
 * Holds one function pointer, replaced by each registration, and calls through it on clearing.
 */
#include "splinta/plugin/VariationsHook.h"

namespace {

ClearVariationsFn ClearHook = nullptr;

} // namespace

void RegisterClearVariations(ClearVariationsFn clear)
{
    ClearHook = clear;
}

void ClearVariations()
{
    if (ClearHook != nullptr)
        ClearHook();
}
