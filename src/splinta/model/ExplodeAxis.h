#pragma once
// CExplodeAxis: which way, and how far, a collection of drawing entities moves in the explosion.
// It owns its exploding entities and its path polyline copy by value. It derives from the line
// wrapper but keeps no data of its own in the inherited line record.
//
// Kept true by the operations: no two entities of one axis carry the same element ID; a drawing
// entity is on at most one axis of a variation (adding it moves it); a group child's parent is on
// the same axis, and removing a parent first detaches its children.
//
// Copies take everything but the three highlight members and the plane: a copy-constructed axis
// starts without highlight sets, an assigned one keeps its own. Moving (as the arrays do when they
// grow or close a gap) takes everything.

#include "splinta/geometry/Ebene.h"
#include "splinta/geometry/Vector3D.h"
#include "splinta/model/AcceptedTypes.h"
#include "splinta/model/RefArray.h"
#include "splinta/model/SetOfExplodingEntities.h"
#include "splinta/plugin/entities/ZorvLine.h"
#include "splinta/plugin/entities/ZorvPolyLine.h"

#include <array>
#include <cstdint>
#include <string>
#include <unordered_set>

struct _entity;
struct FileStream_t;
class CSetOfAxes;

// Axis kinds, as stored in the explode data and listed in the axes grid.
inline constexpr int32_t KIND_AXIS = 0;     // along the vector
inline constexpr int32_t KIND_POINT = 1;    // away from the centre point (the vector)
inline constexpr int32_t KIND_FIXED = 2;    // each entity to its own target position
inline constexpr int32_t KIND_POLYLINE = 3; // along the path polyline

// Background colours for new groups (Windows RGB, red in the low byte), in the order they are tried.
inline constexpr std::array<uint32_t, 6> GroupPalette = {0xA0F0A0, 0xA0A0F0, 0xF0A0A0,
                                                         0xF0F078, 0xF078F0, 0x78F0F0};

// Length an axis gets when its path polyline is gone and it falls back to the kind "Axis".
inline constexpr double kFallbackAxisLength = 50.0;

using CEntityRecordList = CRefArray<_entity>;

class CExplodeAxis : public CZorvLine {
public:
    std::string m_name;
    // Kind "Axis": direction (not normalised); kind "Point": centre point; otherwise unused.
    CVector3D m_vector{0.0, 0.0, 1.0};
    bool m_active = true;
    int32_t m_kind = KIND_AXIS;
    // Full travel for the kinds "Axis" and "Point".
    double m_length = 500.0;
    CSetOfExplodingEntities m_entities;
    // The six built-in axes; the axes grid does not delete them.
    bool m_standard = false;
    // Kind "Polyline": current handle of the path (0 = not found; runtime only) and its element ID
    // (what the explode data keep).
    uint32_t m_pathHandle = 0;
    int32_t m_pathId = 0;
    // Copy of the path, read from the drawing when an animation is prepared. Runtime only.
    CZorvPolyLine m_pathPolyline;
    // Host highlight sets: the axis's entities, and the one current entity (handle 0 = none).
    uint32_t m_entityHighlightSet = 0;
    uint32_t m_currentHighlightSet = 0;
    uint32_t m_highlightedEntity = 0;
    // Scratch plane of the automatic percentages.
    CEbene m_plane;

    CExplodeAxis();
    CExplodeAxis(const CExplodeAxis& other);
    CExplodeAxis(CExplodeAxis&& other) noexcept;
    CExplodeAxis& operator=(const CExplodeAxis& other);
    CExplodeAxis& operator=(CExplodeAxis&& other) noexcept;
    // Leaves the host's highlight sets alone: ClearHighlights is the owner's business.
    ~CExplodeAxis() override;

    // Interactive (inside the host's interaction context): the user selects drawing entities of the
    // accepted types, which are appended as children of parentId (0 = plain entities). With hideUsed
    // the entities already used in the variation are hidden meanwhile. The caller then marks the
    // variations modified and reconnects the variation, which gives the new entities their handles.
    void AddSelectedEntities(CSetOfAxes& axes, int32_t parentId, bool hideUsed);
    // The non-interactive core: each record not yet on this axis becomes a new exploding entity,
    // leaving any other axis of axes that held it (its group links cut there).
    void AppendSelection(const CEntityRecordList& records, int32_t parentId, CSetOfAxes& axes);
    // Index of the entity whose element ID the drawing entity carries, or -1.
    int FindByHandle(uint32_t handle) const;

    int FindById(int32_t id) const { return m_entities.FindById(id); }
    CExplodingEntity* FindEntityById(int32_t id) { return m_entities.FindEntityById(id); }
    void DetachChildren(int index) { m_entities.DetachChildren(index); }
    // Removes the entity at index and closes the gap; detaching its children first is the caller's step.
    void RemoveAt(int index) { m_entities.RemoveAt(index); }
    // Removes every entity carrying one of the IDs, in one pass; their children stay as plain entities.
    void RemoveIds(const std::unordered_set<int32_t>& ids);
    CExplodingEntity* GetOnlyGroupParent() { return m_entities.GetOnlyGroupParent(); }

    // Shows every entity of the axis in that host colour index.
    void HighlightEntities(uint8_t colour);
    // Shows one entity in that colour as the current one; the others keep the axis colour.
    void HighlightEntity(uint32_t handle, uint8_t colour);
    // Switches off and deletes both highlight sets.
    void ClearHighlights();

    // After a reconnection: a path axis whose path is gone becomes a kind "Axis" axis, and entities
    // not found in the drawing are removed (their children stay as plain entities). True if anything
    // changed.
    bool DropMissing();

    // The palette colour that the fewest group parents of this axis carry (earlier wins a tie).
    uint32_t ChooseGroupColour() const;

    // The axis record of the explode data format (defined in persistence/storage).
    void Write(FileStream_t& stream) const;
    void Read(FileStream_t& stream);

private:
    // Everything a copy takes over (all but the highlight members and the plane).
    void CopyContents(const CExplodeAxis& other);
};
