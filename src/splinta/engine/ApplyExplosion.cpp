#include "splinta/engine/ApplyExplosion.h"

#include "splinta/engine/ExplosionComputation.h"
#include "splinta/engine/ExportState.h"
#include "splinta/model/SetOfAxes.h"
#include "splinta/plugin/HostOps.h"
#include "splinta/plugin/Refresh.h"
#include "splinta/plugin/entities/EntityRecord.h"

#include <vector>

void ApplyExplosion(CSetOfAxes& axes, int s, EntityAction action, void* context)
{
    MatrixRecord_t placement; // receives the entity's placement; not used further
    _entity record{};
    std::vector<uint8_t> buffer(kExplosionDataBufferSize);

    // Transforms start from the identity: what an animation left in row 3 never reaches the host,
    // and a child of a parent that takes no part stays where it is.
    std::vector<std::vector<int>> parents(static_cast<std::size_t>(axes.GetSize()));
    for (int a = 0; a < axes.GetSize(); ++a) {
        if (!axes[a].m_active)
            continue;
        for (CExplodingEntity& e : axes[a].m_entities)
            e.m_transform.InitIdentity();
        parents[static_cast<std::size_t>(a)] = ParentIndices(axes[a].m_entities);
    }

    for (const bool groupParents : {true, false}) {
        for (int a = 0; a < axes.GetSize(); ++a) {
            CExplodeAxis& axis = axes[a];
            if (!axis.m_active)
                continue;
            const std::vector<int>& parentOf = parents[static_cast<std::size_t>(a)];
            for (int i = 0; i < axis.m_entities.GetSize(); ++i) {
                CExplodingEntity& e = axis.m_entities[i];
                if (e.m_animIndex < 0 || e.m_groupParent != groupParents)
                    continue;
                MatrixRecord_t* t =
                    ComputeTransformAt(axis, i, parentOf[static_cast<std::size_t>(i)], s, false);
                if (ReadEntity(e.m_handle, &record, buffer.data(), kExplosionDataBufferSize, &placement) == 0)
                    continue;
                e.m_handle = action(&record, t, context);
            }
        }
    }
    RequestRefresh();
}

uint32_t MoveEntityAction(_entity* record, MatrixRecord_t* transform, void* /*context*/)
{
    if (record->m_type == ENTITY_BODY)
        return ReplaceEntity(record, transform);
    record->m_matrix = transform;
    return ReplaceEntity(record, nullptr);
}

namespace {

// The host's undo takes the moves back also when the export fails on the way.
class UndoOnExit {
public:
    UndoOnExit() = default;
    ~UndoOnExit() { RunHostCommand("Undo"); }
    UndoOnExit(const UndoOnExit&) = delete;
    UndoOnExit& operator=(const UndoOnExit&) = delete;
};

} // namespace

void SaveStateAs(CSetOfAxes& axes, int s)
{
    UndoOnExit undo;
    ApplyExplosion(axes, s, MoveEntityAction, nullptr);
    ExportCurrentState(axes);
}
