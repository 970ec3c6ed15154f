#pragma once
// CExplodingEntity: one drawing entity on an explode axis, with how far it travels and its group
// links. A plain record, copied whole (runtime members included). The drawing entity is named by
// its element ID, which survives reopening the drawing; the handle is only valid after a
// reconnection and until the drawing changes.

#include "splinta/geometry/MatrixRecord.h"
#include "splinta/geometry/Vector3D.h"
#include "splinta/plugin/ElementId.h"

#include <cstdint>
#include <string>

struct _entity;
struct FileStream_t;

inline constexpr uint32_t kDefaultGroupColour = 0x00A0E6A0;

class CExplodingEntity {
public:
    // The record attached to the drawing entity; its last field is the element ID (0 = none yet).
    MyAppData_t m_idRecord = MakeElementIdRecord();
    // For a 3D body the midpoint of its world extent; 0, 0, 0 for every other type. Runtime only.
    CVector3D m_refPoint;
    double m_percentage = 50.0;
    // Kind "Fixed": where the reference point ends at full explosion.
    CVector3D m_targetPos;
    bool m_dynamic = true;
    bool m_enabled = true;
    // Position in the animation's handle list, -1 when not taking part. Runtime only.
    int32_t m_animIndex = 0;
    // 0 = not found in the drawing (yet). Runtime only.
    uint32_t m_handle = 0;
    // The current displacement. Runtime only.
    MatrixRecord_t m_transform;
    // Host type of the drawing entity; 27 = 3D body. Runtime only.
    uint16_t m_entityType = 0;
    bool m_groupParent = false;
    // Windows RGB, red in the low byte; 0 when the entity stops being a group parent.
    uint32_t m_groupColour = kDefaultGroupColour;
    std::string m_groupName;
    // Element ID of the group parent on the same axis; 0 = not a group child.
    int32_t m_parentId = 0;

    int32_t ElementId() const { return static_cast<int32_t>(m_idRecord.elementId); }
    void SetElementId(int32_t id) { m_idRecord.elementId = static_cast<uint32_t>(id); }

    // Takes over a newly selected drawing entity: refuses (false, nothing changed but the handle,
    // which is cleared) a type outside AcceptedTypes; otherwise takes the type and reference point
    // and the entity's element ID, attaching a new one to the drawing entity if it has none.
    bool InitFromRecord(const _entity& record);

    // The part of InitFromRecord that follows the drawing entity whenever it is found again: the
    // entity type, and for a 3D body whose extent the host reports, the reference point.
    void TakeTypeAndRefPoint(const _entity& record);

    // The stored fields in the explode data format (defined with the format in persistence/storage).
    void Write(FileStream_t& stream) const;
    void Read(FileStream_t& stream);
};
