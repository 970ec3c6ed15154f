#pragma once
// CSetOfVariants: every variation of the drawing's explosion, by value, in stored order (the order
// of the dialog's list, so list position and index agree), and the modified flag: set by every
// edit, cleared by a successful save and by a complete read.
//
// The module has one set (GetSetOfVariants), empty until the dialog loads the drawing's data and
// emptied again when the host closes the dialog.

#include "splinta/model/RefArray.h"
#include "splinta/model/Variant.h"

#include <string>

struct FileStream_t;

class CSetOfVariants : public CRefArray<CVariant> {
public:
    // Destroys every variation, then leaves one: "Variant" with the standard axes.
    void ResetVariations();
    // The first Translate("Variation")-N, N = 2, 3, ..., that no variation bears (case ignored).
    std::string NewVariationName() const;
    // ClearHighlights on every axis of every variation; run before the dialog closes.
    void ClearAllHighlights();

    bool IsModified() const { return m_modified; }
    void SetModified(bool modified = true) { m_modified = modified; }

    // The whole explode data stream (defined with the format in persistence/storage). Read
    // resizes without emptying (callers reset first), reports a bad stream in a message box
    // ("Error reading file: ..."), keeps what was read before the error, and clears the modified
    // flag only when everything was read; it answers whether everything was read.
    void Write(FileStream_t& stream) const;
    bool Read(FileStream_t& stream);

private:
    bool m_modified = false;
};

// The module's one set of variations. On first use it registers its emptying with the plug-in
// frame, which runs it when the host closes the module's dialog.
CSetOfVariants& GetSetOfVariants();
