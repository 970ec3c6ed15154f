#pragma once
// CCurrentVariation: which variation the dialog shows, and the axes grid's snapshot of it, with the
// three variation operations (switch, "Save as new variation", "Delete variation") so that the
// dialog only calls them.
//
// The snapshot is a copy of the current variation taken when the grid was last attached to it:
// when the dialog initialises, after a switch, after "Save as new variation", after "Delete
// variation", and at the start of an animation run whose reconnection changed the variation
// (SyncForAnimation). "Save as new variation" returns the current variation to its snapshot and
// keeps the edits made since then in the new one.
//
// The grid's own steps stay with the dialog: it drops the grid's current axis (DeselectAxis)
// before each operation and attaches the grid to Axes() afterwards.

#include "splinta/model/SetOfVariants.h"
#include "splinta/model/Variant.h"

#include <string>

class CCurrentVariation {
public:
    // Variation 0 is current; no snapshot is taken yet (TakeSnapshot when the grid attaches).
    explicit CCurrentVariation(CSetOfVariants& variants) : m_variants(&variants) {}

    CSetOfVariants& Variants() { return *m_variants; }
    int Index() const { return m_index; }
    // An index that no longer exists is rejected by the array.
    CVariant& Current() { return (*m_variants)[m_index]; }
    CSetOfAxes& Axes() { return Current().m_axes; }
    const CVariant& Snapshot() const { return m_snapshot; }

    // Snapshot := a copy of the current variation.
    void TakeSnapshot();
    // Variation 0 becomes current (after loading), with a snapshot.
    void Restart();

    // The combo box's edit text becomes the current variation's name at once; sets modified.
    void Rename(const std::string& name);
    // Makes variation index current, reconnects it to the drawing and takes a snapshot. Does not
    // set modified.
    void SwitchTo(int index);
    // Appends a copy of the current variation (edits included) under NewVariationName, returns the
    // current one to its snapshot, and makes the new one current with a snapshot. Does not set
    // modified by itself.
    void SaveAsNewVariation();
    // Appends the variation as it is and makes it current, with a snapshot; marks the set modified.
    void AddVariation(const CVariant& variant);
    // Asks Translate("Query: Delete Variation") with Yes and No; true on Yes.
    static bool ConfirmDeleteVariation();
    // Removes the current variation (leaving a default one if none is left), makes variation 0
    // current with a snapshot and sets modified.
    void DeleteVariation();
    // At the start of an animation run: SyncWithDrawing on the current variation; if that changed
    // it, a new snapshot. Returns whether it changed (the grid then shows the variation afresh).
    bool SyncForAnimation();

private:
    CSetOfVariants* m_variants;
    int m_index = 0;
    CVariant m_snapshot;
};
