#include "splinta/model/SetOfAxes.h"

#include "platform/framework/ErrorBoundary.h"
#include "splinta/model/EntityElementId.h"
#include "splinta/plugin/HostOps.h"
#include "splinta/plugin/entities/EntityRecord.h"
#include "splinta/settings/AppSettings.h"

#include <cstddef>
#include <unordered_map>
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

// The drawing entities one element ID is still wanted by, in set order.
struct Waiting {
    std::vector<std::pair<int, int>> m_entities; // (axis, entity)
    std::size_t m_nextEntity = 0;
    std::vector<int> m_paths; // path axes
    std::size_t m_nextPath = 0;
};

struct Reconnection {
    CSetOfAxes* m_axes = nullptr;
    int m_missing = 0;
    std::unordered_map<int32_t, Waiting> m_waiting;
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
    auto it = r.m_waiting.find(id);
    if (it != r.m_waiting.end()) {
        // Every path axis waiting for this ID gets it, whichever axis the entity serves: a path
        // left without its handle would be dropped to a plain axis and saved so.
        Waiting& w = it->second;
        for (; w.m_nextPath < w.m_paths.size(); ++w.m_nextPath) {
            (*r.m_axes)[w.m_paths[w.m_nextPath]].m_pathHandle = record.m_handle;
            --r.m_missing;
        }
        // The first entity (in set order) lacking this ID's handle gets it.
        if (w.m_nextEntity < w.m_entities.size()) {
            auto [axis, index] = w.m_entities[w.m_nextEntity++];
            CExplodingEntity& entity = (*r.m_axes)[axis].m_entities[index];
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
    Reconnection r;
    r.m_axes = this;
    _entity record{};
    auto present = [&record](uint32_t handle) {
        return handle != 0 && ReadEntity(handle, &record, nullptr, 0, nullptr) != 0;
    };
    for (int a = 0; a < GetSize(); ++a) {
        CExplodeAxis& axis = (*this)[a];
        if (axis.m_kind == KIND_POLYLINE && !present(axis.m_pathHandle)) {
            axis.m_pathHandle = 0;
            ++r.m_missing;
            r.m_waiting[axis.m_pathId].m_paths.push_back(a);
        }
        for (int e = 0; e < axis.m_entities.GetSize(); ++e) {
            CExplodingEntity& entity = axis.m_entities[e];
            if (present(entity.m_handle)) {
                entity.TakeTypeAndRefPoint(record);
                continue;
            }
            entity.m_handle = 0;
            ++r.m_missing;
            r.m_waiting[entity.ElementId()].m_entities.emplace_back(a, e);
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
