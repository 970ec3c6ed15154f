// Hiding the entities already in use while the user selects new ones for an axis.
#include "splinta/model/SetOfAxes.h"
#include "splinta/plugin/HostOps.h"

void CSetOfAxes::HideUsedEntities()
{
    CreateHighlightSet(&m_usedEntitiesSet);
    for (CExplodeAxis& axis : *this)
        for (const CExplodingEntity& e : axis.m_entities)
            AddToHighlightSet(&m_usedEntitiesSet, e.m_handle);
    HideSet(&m_usedEntitiesSet, 1);
}

void CSetOfAxes::ShowUsedEntities()
{
    HideSet(&m_usedEntitiesSet, 0);
    DeleteHighlightSet(&m_usedEntitiesSet);
}
