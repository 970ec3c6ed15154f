#pragma once
// Applying an explosion state to the drawing: ApplyExplosion visits every taking-part entity of the
// active axes, group parents first, computes its transform at s in the column convention and hands
// the entity's freshly read record and that transform to a per-entity action, whose result is the
// entity's handle from then on. The animation itself never changes the drawing; this does.
//
// The transforms of the active axes' entities are reset to the identity first, so a translation
// left in row 3 by an animation never reaches ReplaceEntity. An entity the host cannot read is
// skipped and keeps its handle.

#include <cstdint>

class CSetOfAxes;
struct _entity;
struct MatrixRecord_t;

// (record just read, transform to apply, the caller's context) -> the entity's handle afterwards.
using EntityAction = uint32_t (*)(_entity* record, MatrixRecord_t* transform, void* context);

// Size of the buffer that receives an entity's variable-length data while it is moved.
inline constexpr uint16_t kExplosionDataBufferSize = 0x4000;

// Returns how many entities the action could not move (it answered handle 0: the host refused).
int ApplyExplosion(CSetOfAxes& axes, int s, EntityAction action, void* context);

// Tells the user that count entities could not be moved (text: a translated format with %d).
void ReportEntitiesNotMoved(const char* text, int count);

// Moves the entity in the drawing by the transform (ReplaceEntity); returns its new handle.
uint32_t MoveEntityAction(_entity* record, MatrixRecord_t* transform, void* context);

// "Save current state as...": moves every taking-part entity to its state at s, writes the drawing
// as a part file (ExportCurrentState) and takes the moves back with the host's "Undo", whatever the
// file dialog and the writing gave. All of it must run inside one host interaction.
void SaveStateAs(CSetOfAxes& axes, int s);
