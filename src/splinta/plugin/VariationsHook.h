// The set of variations belongs to the explode model, which sits above the plug-in frame; the model
// registers how to empty it, and the frame calls that when the host closes the module's dialog.
#pragma once

using ClearVariationsFn = void (*)();

// Null unregisters.
void RegisterClearVariations(ClearVariationsFn clear);

// Empties the set of variations; nothing when no model is registered.
void ClearVariations();
