/*
 * Fills an explosion axis from a selection in the drawing, drops entities that vanished or moved
 * to another axis, and lights up its entities through two highlight sets of the host. A selection
 * runs from AddSelectedEntities through the host's callback into a record list, which
 * AppendSelection turns into entities. Element IDs, not handles, decide whether two entries are
 * the same entity; parent links hold such IDs, with 0 for none, so both removal paths cut the
 * links to a leaving entity first. HighlightEntities must run before HighlightEntity, which moves
 * handles out of the set it creates.
 */
#include "splinta/model/ExplodeAxis.h"

#include "platform/framework/ErrorBoundary.h"
#include "splinta/model/EntityElementId.h"
#include "splinta/model/SetOfAxes.h"
#include "splinta/model/StraightenedAxes.h"
#include "splinta/plugin/HostOps.h"
#include "splinta/plugin/entities/BodyCorners.h"
#include "splinta/plugin/entities/EntityRecord.h"

#include <cstddef>
#include <unordered_set>
#include <utility>

CExplodeAxis::CExplodeAxis() = default;

// Leaves out the highlight sets, the highlighted entity and m_plane: two axes holding the same
// host sets would each try to change and delete them.
CExplodeAxis::CExplodeAxis(const CExplodeAxis& other)
    : CZorvLine(other), m_name(other.m_name), m_vector(other.m_vector), m_active(other.m_active),
      m_kind(other.m_kind), m_length(other.m_length), m_entities(other.m_entities),
      m_standard(other.m_standard), m_pathHandle(other.m_pathHandle), m_pathId(other.m_pathId),
      m_pathPolyline(other.m_pathPolyline)
{}

// Unlike a copy, a move takes the highlight state along, so the new object can still clear what
// the old one lit up.
CExplodeAxis::CExplodeAxis(CExplodeAxis&& other) noexcept
    : CZorvLine(std::move(other)), m_name(std::move(other.m_name)), m_vector(other.m_vector),
      m_active(other.m_active), m_kind(other.m_kind), m_length(other.m_length),
      m_entities(std::move(other.m_entities)), m_standard(other.m_standard), m_pathHandle(other.m_pathHandle),
      m_pathId(other.m_pathId), m_pathPolyline(std::move(other.m_pathPolyline)),
      m_entityHighlightSet(other.m_entityHighlightSet), m_currentHighlightSet(other.m_currentHighlightSet),
      m_highlightedEntity(other.m_highlightedEntity), m_plane(other.m_plane)
{}

CExplodeAxis& CExplodeAxis::operator=(const CExplodeAxis& other)
{
    if (this != &other)
        CopyContents(other);
    return *this;
}

CExplodeAxis& CExplodeAxis::operator=(CExplodeAxis&& other) noexcept
{
    if (this != &other) {
        // The base class takes only its own part of other, so the members read below are still
        // intact.
        CZorvLine::operator=(std::move(other));
        m_name = std::move(other.m_name);
        m_vector = other.m_vector;
        m_active = other.m_active;
        m_kind = other.m_kind;
        m_length = other.m_length;
        m_entities = std::move(other.m_entities);
        m_standard = other.m_standard;
        m_pathHandle = other.m_pathHandle;
        m_pathId = other.m_pathId;
        m_pathPolyline = std::move(other.m_pathPolyline);
        m_entityHighlightSet = other.m_entityHighlightSet;
        m_currentHighlightSet = other.m_currentHighlightSet;
        m_highlightedEntity = other.m_highlightedEntity;
        m_plane = other.m_plane;
    }
    return *this;
}

CExplodeAxis::~CExplodeAxis() = default;

// The destination keeps its own highlight state, which the copy constructor's member list also
// leaves out; a new data member has to be added in both places.
void CExplodeAxis::CopyContents(const CExplodeAxis& other)
{
    CZorvLine::operator=(other);
    m_name = other.m_name;
    m_vector = other.m_vector;
    m_active = other.m_active;
    m_kind = other.m_kind;
    m_length = other.m_length;
    m_entities = other.m_entities;
    m_standard = other.m_standard;
    m_pathHandle = other.m_pathHandle;
    m_pathId = other.m_pathId;
    m_pathPolyline = other.m_pathPolyline;
}

namespace {

// What SelectEntities fills and hands to the callback: the host's record, then our context.
struct SelectionBuffer {
    // Must stay first, because the callback casts the record's address to the whole buffer.
    _entity m_record;
    CEntityRecordList* m_list;
    uint8_t m_outputArea[64];
};
static_assert(offsetof(SelectionBuffer, m_list) == 332);

} // namespace

extern "C" {
static uint32_t CollectSelectionCallback(uint32_t recordAddress)
{
    // The host calls this function, so the work runs inside Guarded to keep a C++ exception from
    // passing through the host's frames.
    return fw::Guarded<uint32_t>(0, [recordAddress]() -> uint32_t {
        auto* buffer = reinterpret_cast<SelectionBuffer*>(static_cast<uintptr_t>(recordAddress));
        buffer->m_list->Add(buffer->m_record);
        return 0;
    });
}
}

namespace {

// Shows the entities hidden for a selection again, however the selection ends: a failure must not
// leave parts of the user's drawing invisible.
class UsedEntitiesHidden {
public:
    // A null axes pointer means that nothing is to be hidden, and the destructor then does nothing
    // either.
    explicit UsedEntitiesHidden(CSetOfAxes* axes) : m_axes(axes)
    {
        if (m_axes)
            m_axes->HideUsedEntities();
    }
    ~UsedEntitiesHidden()
    {
        // An exception that leaves a destructor ends the program, hence the guard.
        if (m_axes)
            fw::GuardedCall([this] { m_axes->ShowUsedEntities(); });
    }
    UsedEntitiesHidden(const UsedEntitiesHidden&) = delete;
    UsedEntitiesHidden& operator=(const UsedEntitiesHidden&) = delete;

private:
    CSetOfAxes* m_axes;
};

} // namespace

void CExplodeAxis::AddSelectedEntities(CSetOfAxes& axes, int32_t parentId, bool hideUsed)
{
    // Declared first and so destroyed last: the used entities stay hidden until AppendSelection
    // has finished, and reappear on an exception as well.
    const UsedEntitiesHidden hidden(hideUsed ? &axes : nullptr);
    CEntityRecordList records;
    SelectionBuffer buffer{};
    buffer.m_list = &records;
    SetSelectionFilter(TypeMask.m_low, TypeMask.m_high);
    SelectEntities(&CollectSelectionCallback, &buffer, buffer.m_outputArea);
    // With no records collected, this call leaves all axes as they are.
    AppendSelection(records, parentId, axes);
}

// Suppose this axis holds ID 5 and the selection has 5, 9 from another axis, and an entity without
// an ID. The first is skipped, the second is added here and noted in leaving, and the third is
// added without a search elsewhere, since no axis can know it by an ID.
void CExplodeAxis::AppendSelection(const CEntityRecordList& records, int32_t parentId, CSetOfAxes& axes)
{
    // One pass, with the IDs held in hash sets: a selection of 100 000 entities must not search the
    // axes once per entity.
    std::unordered_set<int32_t> here; // element IDs on this axis
    for (const CExplodingEntity& entity : m_entities)
        here.insert(entity.ElementId());
    std::unordered_set<int32_t> leaving; // IDs that leave every other axis
    const CBodyCornerProof proof;
    for (const ::_entity& record : records) {
        int32_t id = 0;
        const bool hasId = FindElementId(record.m_handle, id);
        if (hasId && here.count(id) != 0)
            continue; // already on this axis
        if (hasId)
            leaving.insert(id);
        CExplodingEntity entity;
        if (!entity.InitFromRecord(record))
            continue;
        entity.m_parentId = parentId;
        here.insert(entity.ElementId());
        m_entities.Add(entity);
    }
    if (leaving.empty())
        return;
    // The drawing entity leaves any other axis of the variation, with its group links cut there.
    for (CExplodeAxis& axis : axes) {
        // The IDs in leaving were just added here and must stay. The test compares addresses, so
        // this method has to run on the element of axes itself, not on a copy.
        if (&axis == this)
            continue;
        axis.RemoveIds(leaving);
    }
}

// Goes through the element ID on the drawing entity rather than comparing stored handles; without
// an ID the answer is -1.
int CExplodeAxis::FindByHandle(uint32_t handle) const
{
    int32_t id = 0;
    if (!FindElementId(handle, id))
        return -1;
    return m_entities.FindById(id);
}

void CExplodeAxis::HighlightEntities(uint8_t colour)
{
    // The old sets must go before CreateHighlightSet writes a new handle over the old one.
    ClearHighlights();
    CreateHighlightSet(&m_entityHighlightSet);
    for (const CExplodingEntity& entity : m_entities)
        AddToHighlightSet(&m_entityHighlightSet, entity.m_handle);
    // The colour goes into the high byte: 3 becomes 0x0300.
    ShowHighlightSet(&m_entityHighlightSet, static_cast<uint16_t>(colour << 8), 1);
}

void CExplodeAxis::HighlightEntity(uint32_t handle, uint8_t colour)
{
    if (handle == m_highlightedEntity)
        return;
    // A nonzero m_highlightedEntity also says that the current set exists. Going from A to B
    // reuses that set: A returns to the entity set, then B leaves it, so a handle is in one set at
    // a time.
    if (m_highlightedEntity != 0) {
        ShowHighlightSet(&m_currentHighlightSet, 0, 0);
        RemoveFromHighlightSet(&m_currentHighlightSet, m_highlightedEntity);
        AddToHighlightSet(&m_entityHighlightSet, m_highlightedEntity);
    } else {
        CreateHighlightSet(&m_currentHighlightSet);
    }
    RemoveFromHighlightSet(&m_entityHighlightSet, handle);
    AddToHighlightSet(&m_currentHighlightSet, handle);
    ShowHighlightSet(&m_currentHighlightSet, static_cast<uint16_t>(colour << 8), 1);
    m_highlightedEntity = handle;
}

void CExplodeAxis::ClearHighlights()
{
    // The set handles stay as they are: the host answers nothing, so the axis cannot know what
    // became of them, and the next HighlightEntities creates a new set anyway.
    ShowHighlightSet(&m_entityHighlightSet, 0, 0);
    DeleteHighlightSet(&m_entityHighlightSet);
    if (m_highlightedEntity != 0) {
        ShowHighlightSet(&m_currentHighlightSet, 0, 0);
        m_highlightedEntity = 0;
        DeleteHighlightSet(&m_currentHighlightSet);
    }
}

bool CExplodeAxis::DropMissing()
{
    bool changed = false;
    // Handle 0 marks something not found in the drawing. An axis that has lost its path polyline
    // becomes a straight one along z with the fallback length, so it stays usable.
    if (m_kind == KIND_POLYLINE && m_pathHandle == 0) {
        NoteStraightenedAxis(m_name);
        m_kind = KIND_AXIS;
        m_vector.SetXYZ(0.0, 0.0, 1.0);
        m_length = kFallbackAxisLength;
        changed = true;
    }
    bool anyMissing = false, anyChild = false;
    for (const CExplodingEntity& entity : m_entities) {
        anyMissing = anyMissing || entity.m_handle == 0;
        anyChild = anyChild || entity.m_parentId != 0;
    }
    if (anyMissing) {
        // The set of IDs is needed only when there are parent links to cut. If entity 4 is missing
        // and 7 has parent 4, then 7 gets parent 0 and stays while 4 goes.
        if (anyChild) {
            std::unordered_set<int32_t> missing;
            for (const CExplodingEntity& entity : m_entities)
                if (entity.m_handle == 0)
                    missing.insert(entity.ElementId());
            for (CExplodingEntity& entity : m_entities)
                if (missing.count(entity.m_parentId) != 0)
                    entity.m_parentId = 0;
        }
        m_entities.RemoveIf([](const CExplodingEntity& e) { return e.m_handle == 0; });
        changed = true;
    }
    return changed;
}

// Narrows ids to those present on this axis, so an axis that holds none of them is left untouched
// after one pass.
void CExplodeAxis::RemoveIds(const std::unordered_set<int32_t>& ids)
{
    // The children of a leaving entity stay, as plain entities.
    std::unordered_set<int32_t> gone;
    for (const CExplodingEntity& entity : m_entities)
        if (ids.count(entity.ElementId()) != 0)
            gone.insert(entity.ElementId());
    if (gone.empty())
        return;
    for (CExplodingEntity& entity : m_entities)
        if (gone.count(entity.m_parentId) != 0)
            entity.m_parentId = 0;
    m_entities.RemoveIf([&gone](const CExplodingEntity& e) { return gone.count(e.ElementId()) != 0; });
}

// Picks the palette colour that the fewest group parents on this axis use. Counts of 2, 1, 1 give
// the second colour, because a later one must be strictly rarer to win; with no groups it is the
// first.
uint32_t CExplodeAxis::ChooseGroupColour() const
{
    uint32_t best = GroupPalette[0];
    int bestCount = -1;
    for (uint32_t colour : GroupPalette) {
        int count = 0;
        for (const CExplodingEntity& entity : m_entities)
            if (entity.m_groupParent && entity.m_groupColour == colour)
                ++count;
        if (bestCount < 0 || count < bestCount) {
            best = colour;
            bestCount = count;
        }
    }
    return best;
}
