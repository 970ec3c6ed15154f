#include "splinta/model/SetOfAxes.h"

#include "platform/framework/ErrorBoundary.h"
#include "splinta/model/EntityElementId.h"
#include "splinta/plugin/HostOps.h"
#include "splinta/plugin/entities/BodyCorners.h"
#include "splinta/plugin/entities/EntityRecord.h"
#include "splinta/settings/AppSettings.h"

#include <cstddef>
#include <utility>
#include <vector>

namespace {

struct StandardAxis {
    const char* m_name;
    CVector3D m_vector;
};

const StandardAxis kStandardAxes[kStandardAxisCount] = {
    {"X-Axis", {1.0, 0.0, 0.0}},           {"Y-Axis", {0.0, 1.0, 0.0}},
    {"Z-Axis", {0.0, 0.0, 1.0}},           {"Negative X-Axis", {-1.0, 0.0, 0.0}},
    {"Negative Y-Axis", {0.0, -1.0, 0.0}}, {"Negative Z-Axis", {0.0, 0.0, -1.0}},
};

void MakeStandard(CExplodeAxis& axis, int index)
{
    axis.m_name = Translate(kStandardAxes[index].m_name);
    axis.m_vector = kStandardAxes[index].m_vector;
    axis.m_standard = true;
}

} // namespace

CSetOfAxes::CSetOfAxes()
{
    CreateStandardAxes();
}

CSetOfAxes::CSetOfAxes(const CSetOfAxes& other) : CRefArray<CExplodeAxis>(other) {}

CSetOfAxes& CSetOfAxes::operator=(const CSetOfAxes& other)
{
    CRefArray<CExplodeAxis>::operator=(other);
    return *this;
}

void CSetOfAxes::CreateStandardAxes()
{
    RemoveAll();
    SetSize(kStandardAxisCount);
    for (int i = 0; i < kStandardAxisCount; ++i)
        MakeStandard((*this)[i], i);
}

bool CSetOfAxes::AddMissingStandardAxes(int index)
{
    bool added = false;
    while (GetSize() <= index && GetSize() < kStandardAxisCount) {
        CExplodeAxis axis;
        MakeStandard(axis, GetSize());
        Add(std::move(axis));
        added = true;
    }
    return added;
}

void CSetOfAxes::AfterLoad()
{
    UpgradeNegativePercentages();
    // Dropping a lost path turns its axis into a plain one along Z, and a swap can bring another
    // axis to a source index: what the upgrade would then do on the next load it does now, so that
    // a load of saved data changes nothing. A further pass changes something only on damaged
    // data; the bound keeps such data from looping.
    SyncWithDrawing();
    constexpr int kMaxPasses = 8;
    for (int pass = 0; pass < kMaxPasses && UpgradeNegativePercentages(); ++pass) {
    }
}

bool CSetOfAxes::UpgradeNegativePercentages()
{
    struct Step {
        int m_source;
        int m_target;
        CVector3D m_direction;
    };
    const Step steps[] = {{0, 3, {1.0, 0.0, 0.0}}, {1, 4, {0.0, 1.0, 0.0}}, {2, 5, {0.0, 0.0, 1.0}}};

    bool changed = false;
    auto along = [this](int i, const CVector3D& v) {
        return i < GetSize() && (*this)[i].m_kind == KIND_AXIS && IsSamePoint((*this)[i].m_vector, v);
    };
    for (const Step& step : steps) {
        const int s = step.m_source;
        const int t = step.m_target;
        // Damaged or very old data may lack the source axis too: it is made like the targets.
        changed = AddMissingStandardAxes(s) || changed;
        // Axes are fetched by index every time: inserting, swapping and adding relocate them.
        if (along(s, step.m_direction)) {
            if (!(*this)[s].m_standard) {
                (*this)[s].m_standard = true;
                changed = true;
            }
            CVector3D opposite = Scaled(step.m_direction, -1.0);
            opposite.SnapToZero();
            // An opposite axis already at the target (current data) stays, and so do the others
            // along it: swapping each of them in turn would exchange them again on every load.
            const bool inPlace = along(t, opposite);
            bool found = inPlace;
            for (int i = 0; !inPlace && i < GetSize(); ++i) {
                if (i == t || !along(i, opposite))
                    continue;
                found = true;
                AddMissingStandardAxes(t);
                std::swap((*this)[i], (*this)[t]);
                changed = true;
            }
            if (!found) {
                // Older data may stop before the target: the standard axes in between come first,
                // so that the new axis lands at its own index.
                AddMissingStandardAxes(t - 1);
                CExplodeAxis axis;
                MakeStandard(axis, t);
                axis.m_vector = opposite;
                InsertAt(t, axis);
                changed = true;
            }
        }

        for (;;) {
            int parent = -1;
            for (int i = 0; i < (*this)[s].m_entities.GetSize(); ++i) {
                if ((*this)[s].m_entities[i].m_percentage < 0.0) {
                    parent = i;
                    break;
                }
            }
            if (parent < 0)
                break;
            changed = true;
            AddMissingStandardAxes(t);
            CSetOfExplodingEntities& source = (*this)[s].m_entities;
            CSetOfExplodingEntities& target = (*this)[t].m_entities;

            CExplodingEntity moved = source[parent];
            moved.m_percentage = -moved.m_percentage;
            target.Add(moved);
            if (source[parent].m_groupParent) {
                const int32_t parentId = source[parent].ElementId();
                for (int j = 0; j < source.GetSize();) {
                    if (j == parent || source[j].m_parentId != parentId) {
                        ++j;
                        continue;
                    }
                    CExplodingEntity child = source[j];
                    child.m_percentage *= -1.0;
                    target.Add(child);
                    source.RemoveAt(j);
                    if (j < parent)
                        --parent;
                }
            }
            source.RemoveAt(parent);
        }
    }
    return changed;
}

namespace {

// Element ID -> position, by open addressing in one array: a drawing of 100 000 entities is looked
// up once per entity it holds, and makes no allocation per ID.
class IdTable {
public:
    explicit IdTable(std::size_t expected)
    {
        while ((std::size_t{1} << m_bits) < 2 * expected + 1)
            ++m_bits;
        m_slots.assign(std::size_t{1} << m_bits, Slot{});
    }
    // The position stored for the ID, 0 for none yet (positions are stored plus one).
    uint32_t& At(int32_t id)
    {
        Slot& slot = m_slots[Search(id)];
        slot.m_id = id;
        return slot.m_position;
    }
    uint32_t Find(int32_t id) const { return m_slots[Search(id)].m_position; }

private:
    struct Slot {
        int32_t m_id = 0;
        uint32_t m_position = 0;
    };
    // The ID's slot, or the empty one where it would go.
    std::size_t Search(int32_t id) const
    {
        const std::size_t mask = m_slots.size() - 1;
        std::size_t i = (static_cast<uint32_t>(id) * 0x9E3779B1u) >> (32 - m_bits);
        while (m_slots[i].m_position != 0 && m_slots[i].m_id != id)
            i = (i + 1) & mask;
        return i;
    }
    int m_bits = 4;
    std::vector<Slot> m_slots;
};

// What one element ID is still wanted by, in set order: chains through the flat lists of waiting
// entities and path axes (-1 ends a chain).
struct Waiting {
    int32_t m_nextEntity = -1, m_lastEntity = -1;
    int32_t m_nextPath = -1, m_lastPath = -1;
};
struct WaitingEntity {
    int m_axis, m_entity;
    int32_t m_next;
};
struct WaitingPath {
    int m_axis;
    int32_t m_next;
};

struct Reconnection {
    explicit Reconnection(std::size_t expected) : m_index(expected) {}
    Waiting& For(int32_t id)
    {
        uint32_t& position = m_index.At(id);
        if (position == 0) {
            m_waiting.emplace_back();
            position = static_cast<uint32_t>(m_waiting.size());
        }
        return m_waiting[position - 1];
    }
    void WaitForEntity(int32_t id, int axis, int entity)
    {
        Waiting& w = For(id);
        const auto at = static_cast<int32_t>(m_entities.size());
        m_entities.push_back({axis, entity, -1});
        (w.m_lastEntity < 0 ? w.m_nextEntity : m_entities[static_cast<std::size_t>(w.m_lastEntity)].m_next) =
            at;
        w.m_lastEntity = at;
        ++m_missing;
    }
    void WaitForPath(int32_t id, int axis)
    {
        Waiting& w = For(id);
        const auto at = static_cast<int32_t>(m_paths.size());
        m_paths.push_back({axis, -1});
        (w.m_lastPath < 0 ? w.m_nextPath : m_paths[static_cast<std::size_t>(w.m_lastPath)].m_next) = at;
        w.m_lastPath = at;
        ++m_missing;
    }

    CSetOfAxes* m_axes = nullptr;
    int m_missing = 0;
    IdTable m_index;
    std::vector<Waiting> m_waiting;
    std::vector<WaitingEntity> m_entities;
    std::vector<WaitingPath> m_paths;
};

// The enumeration's record buffer: the host's record, then our context.
struct ResolveBuffer {
    _entity m_record;
    Reconnection* m_context;
};
static_assert(offsetof(ResolveBuffer, m_context) == 332);

uint32_t Resolve(const _entity& record, Reconnection& r)
{
    int32_t id = 0;
    if (!FindElementId(record.m_handle, id))
        return 0;
    const uint32_t position = r.m_index.Find(id);
    if (position != 0) {
        // Every path axis waiting for this ID gets it, whichever axis the entity serves: a path
        // left without its handle would be dropped to a plain axis and saved so.
        Waiting& w = r.m_waiting[position - 1];
        for (; w.m_nextPath >= 0; w.m_nextPath = r.m_paths[static_cast<std::size_t>(w.m_nextPath)].m_next) {
            (*r.m_axes)[r.m_paths[static_cast<std::size_t>(w.m_nextPath)].m_axis].m_pathHandle =
                record.m_handle;
            --r.m_missing;
        }
        // The first entity (in set order) lacking this ID's handle gets it.
        if (w.m_nextEntity >= 0) {
            const WaitingEntity& waiting = r.m_entities[static_cast<std::size_t>(w.m_nextEntity)];
            w.m_nextEntity = waiting.m_next;
            CExplodingEntity& entity = (*r.m_axes)[waiting.m_axis].m_entities[waiting.m_entity];
            entity.m_handle = record.m_handle;
            entity.TakeTypeAndRefPoint(record);
            --r.m_missing;
        }
    }
    return r.m_missing <= 0 ? 2 : 0;
}

} // namespace

extern "C" uint32_t ResolveEntityCallback(uint32_t recordAddress)
{
    // An error stops the enumeration rather than being reported once per drawing entity.
    return fw::Guarded<uint32_t>(2, [recordAddress]() -> uint32_t {
        auto* buffer = reinterpret_cast<ResolveBuffer*>(static_cast<uintptr_t>(recordAddress));
        return Resolve(buffer->m_record, *buffer->m_context);
    });
}

void CSetOfAxes::ReconnectToDrawing()
{
    std::size_t wanted = 0;
    for (const CExplodeAxis& axis : *this)
        wanted += static_cast<std::size_t>(axis.m_entities.GetSize()) + 1;
    Reconnection r(wanted);
    r.m_axes = this;
    const CBodyCornerProof proof;
    _entity record{};
    auto present = [&record](uint32_t handle) {
        return handle != 0 && ReadEntity(handle, &record, nullptr, 0, nullptr) != 0;
    };
    for (int a = 0; a < GetSize(); ++a) {
        CExplodeAxis& axis = (*this)[a];
        if (axis.m_kind == KIND_POLYLINE && !present(axis.m_pathHandle)) {
            axis.m_pathHandle = 0;
            r.WaitForPath(axis.m_pathId, a);
        }
        for (int e = 0; e < axis.m_entities.GetSize(); ++e) {
            CExplodingEntity& entity = axis.m_entities[e];
            if (present(entity.m_handle)) {
                entity.TakeTypeAndRefPoint(record);
                continue;
            }
            entity.m_handle = 0;
            r.WaitForEntity(entity.ElementId(), a, e);
        }
    }
    if (r.m_missing <= 0)
        return;
    ResolveBuffer buffer{};
    buffer.m_context = &r;
    EnumerateEntities(TypeMask.m_low, TypeMask.m_high, &ResolveEntityCallback, &buffer, 0, 0, 0);
}

bool CSetOfAxes::SyncWithDrawing()
{
    ReconnectToDrawing();
    bool changed = false;
    for (CExplodeAxis& axis : *this)
        changed = axis.DropMissing() || changed;
    return changed;
}

void CSetOfAxes::ClearHighlights()
{
    for (CExplodeAxis& axis : *this)
        axis.ClearHighlights();
}

void CSetOfAxes::HideUsedEntities()
{
    CreateHighlightSet(&m_usedEntitiesSet);
    for (const CExplodeAxis& axis : *this)
        for (const CExplodingEntity& entity : axis.m_entities)
            AddToHighlightSet(&m_usedEntitiesSet, entity.m_handle);
    HideSet(&m_usedEntitiesSet, 1);
}

void CSetOfAxes::ShowUsedEntities()
{
    HideSet(&m_usedEntitiesSet, 0);
    DeleteHighlightSet(&m_usedEntitiesSet);
}
