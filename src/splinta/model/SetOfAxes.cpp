#include "splinta/model/SetOfAxes.h"

#include "platform/framework/ErrorBoundary.h"
#include "splinta/model/EntityElementId.h"
#include "splinta/settings/AppSettings.h"
#include "splinta/plugin/HostOps.h"
#include "splinta/plugin/entities/EntityRecord.h"

#include <climits>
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

void CSetOfAxes::AddMissingStandardAxes(int index)
{
    while (GetSize() <= index && GetSize() < kStandardAxisCount) {
        CExplodeAxis axis;
        MakeStandard(axis, GetSize());
        Add(std::move(axis));
    }
}

void CSetOfAxes::AfterLoad()
{
    UpgradeNegativePercentages();
    SyncWithDrawing();
}

void CSetOfAxes::UpgradeNegativePercentages()
{
    struct Step {
        int m_source;
        int m_target;
        CVector3D m_direction;
    };
    const Step steps[] = {{0, 3, {1.0, 0.0, 0.0}}, {1, 4, {0.0, 1.0, 0.0}}, {2, 5, {0.0, 0.0, 1.0}}};

    for (const Step& step : steps) {
        const int s = step.m_source;
        const int t = step.m_target;
        // Damaged or very old data may lack the source axis too: it is made like the targets.
        AddMissingStandardAxes(s);
        // Axes are fetched by index every time: inserting, swapping and adding relocate them.
        if ((*this)[s].m_kind == KIND_AXIS && IsSamePoint((*this)[s].m_vector, step.m_direction)) {
            (*this)[s].m_standard = true;
            CVector3D opposite = Scaled(step.m_direction, -1.0);
            opposite.SnapToZero();
            bool found = false;
            for (int i = 0; i < GetSize(); ++i) {
                if ((*this)[i].m_kind != KIND_AXIS || !IsSamePoint((*this)[i].m_vector, opposite))
                    continue;
                found = true;
                if (i != t) {
                    AddMissingStandardAxes(t);
                    std::swap((*this)[i], (*this)[t]);
                }
            }
            if (!found) {
                // Older data may stop before the target: the standard axes in between come first,
                // so that the new axis lands at its own index.
                AddMissingStandardAxes(t - 1);
                CExplodeAxis axis;
                MakeStandard(axis, t);
                axis.m_vector = opposite;
                InsertAt(t, axis);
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
        // The first entity (in set order) lacking this ID's handle gets it, and so does every path
        // axis waiting for it up to and including that entity's axis (every one if none waits).
        Waiting& w = it->second;
        const bool serves = w.m_nextEntity < w.m_entities.size();
        const int lastAxis = serves ? w.m_entities[w.m_nextEntity].first : INT_MAX;
        while (w.m_nextPath < w.m_paths.size() && w.m_paths[w.m_nextPath] <= lastAxis) {
            (*r.m_axes)[w.m_paths[w.m_nextPath++]].m_pathHandle = record.m_handle;
            --r.m_missing;
        }
        if (serves) {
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
