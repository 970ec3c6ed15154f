#include "splinta/engine/ApplyExplosion.h"

#include "splinta/engine/ExplosionComputation.h"
#include "splinta/engine/ExportState.h"
#include "splinta/engine/LevelSteps.h"
#include "splinta/model/SetOfAxes.h"
#include "splinta/plugin/HostOps.h"
#include "splinta/plugin/Refresh.h"
#include "splinta/plugin/entities/EntityRecord.h"

#include "platform/framework/MessageBox.h"
#include "splinta/settings/AppSettings.h"

#include <cstdio>
#include <vector>

int ApplyExplosion(CSetOfAxes& axes, int s, EntityAction action, void* context)
{
    int refused = 0;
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
            const CLevelSteps levels(axis);
            for (int i = 0; i < axis.m_entities.GetSize(); ++i) {
                CExplodingEntity& e = axis.m_entities[i];
                if (e.m_animIndex < 0 || e.m_groupParent != groupParents)
                    continue;
                MatrixRecord_t* t = ComputeTransformAt(axis, i, parentOf[static_cast<std::size_t>(i)],
                                                       levels.At(e.m_percentage, s), false);
                if (ReadEntity(e.m_handle, &record, buffer.data(), kExplosionDataBufferSize, &placement) == 0)
                    continue;
                e.m_handle = action(&record, t, context);
                if (e.m_handle == 0)
                    ++refused;
            }
        }
    }
    RequestRefresh();
    return refused;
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
    // A part file with some entities left where they stand would not be the state the user saw.
    if (const int refused = ApplyExplosion(axes, s, MoveEntityAction, nullptr); refused > 0) {
        ReportEntitiesNotMoved("%d entities could not be moved: the state was not saved", refused);
        return;
    }
    ExportCurrentState(axes);
}

void ReportEntitiesNotMoved(const char* text, int count)
{
    char message[256];
    std::snprintf(message, sizeof message, Translate(text).c_str(), count);
    fw::AfxMessageBox(message, fw::MB_OK);
}
