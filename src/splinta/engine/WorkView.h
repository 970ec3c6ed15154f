#pragma once
// Work views: the drawing is moved to an explosion state, the host makes a named view of it in the
// view layout "Explosion" (a work view keeps the picture of its moment), and the entities are moved
// back by the translations recorded on the way out, in the same visiting order.
//
// Sequence after a run that ended in "Create work view" (s = the run's slider percentage):
//   ExplodeForWorkView(axes, s); MakeWorkView(captured view); RevertWorkView(axes, s); RequestRefresh().
// Afterwards every entity stands where it stood before (within the rounding of a move there and back).

#include "splinta/geometry/Vector3D.h"
#include "splinta/model/RefArray.h"

#include <array>
#include <cstdint>
#include <string>

class CSetOfAxes;
struct _entity;
struct MatrixRecord_t;

inline constexpr const char* kWorkViewLayout = "Explosion";

// "Explosion-View-<n>".
std::string WorkViewName(int n);
// Left, top, right, bottom of view n on the layout: two views per row, each 300 by 500.
std::array<double, 4> WorkViewRect(int n);

// Empties the shift list, moves every taking-part entity to its state at s recording each
// translation, and rebuilds the display. Returns how many entities the host refused to move.
int ExplodeForWorkView(CSetOfAxes& axes, int s);
// Makes the layout "Explosion" current and creates in it the first free "Explosion-View-<n>" from
// the captured 120-byte view record, then zooms to fit. Returns n.
int MakeWorkView(const void* capturedView);
// Moves the entities of ExplodeForWorkView back by their recorded translations (the list is
// consumed) and rebuilds the display. Returns how many entities the host refused to move back.
int RevertWorkView(CSetOfAxes& axes, int s);

// Per-entity actions of the two visits. MoveAndRecordAction's context is the set's shift list
// (CRefArray<CVector3D>*); MoveBackAction's is a WorkViewReturn, which walks the list by index.
// MoveBackAction past the end of the list is a programming error (std::invalid_argument).
struct WorkViewReturn {
    const CRefArray<CVector3D>& m_shifts;
    int m_next = 0;
};
uint32_t MoveAndRecordAction(_entity* record, MatrixRecord_t* transform, void* context);
uint32_t MoveBackAction(_entity* record, MatrixRecord_t* transform, void* context);
