#pragma once
// CSetOfAxes: the explode axes of one variation, by value, in the order the axes grid shows them.
// It begins with the six standard axes (X, Y, Z and their negatives). After explode data were read
// it brings older data up to date and finds its drawing entities again by element ID, since handles
// do not survive reopening the drawing.
//
// Copies take the axes only (each assigned as an axis assigns); the host set for hiding used
// entities, the work-view shifts and the last export path stay with the set they belong to.

#include "splinta/geometry/Vector3D.h"
#include "splinta/model/ExplodeAxis.h"
#include "splinta/model/RefArray.h"

#include <cstdint>
#include <string>

struct FileStream_t;

inline constexpr int kStandardAxisCount = 6;

class CSetOfAxes : public CRefArray<CExplodeAxis> {
public:
    // Host set that hides the entities in use while new ones are selected.
    uint32_t m_usedEntitiesSet = 0;
    // Translations recorded while a work view is made; empty otherwise.
    CRefArray<CVector3D> m_workViewShifts;
    // Full path of the last part file chosen for saving the current state.
    std::string m_lastExportPath;

    // The six standard axes.
    CSetOfAxes();
    CSetOfAxes(const CSetOfAxes& other);
    CSetOfAxes(CSetOfAxes&& other) noexcept = default;
    CSetOfAxes& operator=(const CSetOfAxes& other);
    CSetOfAxes& operator=(CSetOfAxes&& other) noexcept = default;

    // Resets the set to the six standard axes (names translated now).
    void CreateStandardAxes();

    // Inserts a copy of axis at index; at or beyond the end the set first grows with default axes.
    using CRefArray<CExplodeAxis>::InsertAt;

    // After reading: UpgradeNegativePercentages, SyncWithDrawing, then the upgrade again until it
    // changes nothing, so that saving and loading again gives the same set.
    void AfterLoad();
    // Older data kept an entity meant to move against a coordinate axis with a negative percentage
    // on the positive axis; this moves such entities (with their groups) to the negative standard
    // axis with the percentage made positive, creating standard axes the data lack. True if
    // anything changed; on current data it changes nothing.
    bool UpgradeNegativePercentages();
    // Finds the drawing entities of every path and entity again: first by their handles, then, for
    // whatever is missing, by element ID in one enumeration of the drawing.
    void ReconnectToDrawing();
    // ReconnectToDrawing, then DropMissing on every axis; true if any axis changed.
    bool SyncWithDrawing();
    // ClearHighlights on every axis.
    void ClearHighlights();

    // Hides the entities of every axis (active or not) while the user selects new ones; Show makes
    // them visible again and deletes the set.
    void HideUsedEntities();
    void ShowUsedEntities();

    // The axes block of the explode data format (defined in persistence/storage); Read runs AfterLoad.
    void Write(FileStream_t& stream) const;
    void Read(FileStream_t& stream);

private:
    // Appends the standard axes of the table for every missing index up to and including index;
    // true if it added any.
    bool AddMissingStandardAxes(int index);
};

// Run by the host for each drawing entity of an accepted type during ReconnectToDrawing's
// enumeration; the argument is the address of the host's record buffer, whose context (behind the
// 332-byte record) is the reconnection in progress. Answers 2 (stop) once nothing is missing.
extern "C" uint32_t ResolveEntityCallback(uint32_t recordAddress);
