/*
 * Searches one axis's entities linearly; parent and child are linked by element ID, not by
 * pointer, so reordering the set keeps the links.
 */
#include "splinta/model/SetOfExplodingEntities.h"

int CSetOfExplodingEntities::FindById(int32_t id) const
{
    for (int i = 0; i < GetSize(); ++i)
        if (GetAt(i).ElementId() == id)
            return i;
    return -1;
}

CExplodingEntity* CSetOfExplodingEntities::FindEntityById(int32_t id)
{
    int index = FindById(id);
    return index < 0 ? nullptr : &ElementAt(index);
}

const CExplodingEntity* CSetOfExplodingEntities::FindEntityById(int32_t id) const
{
    int index = FindById(id);
    return index < 0 ? nullptr : &GetAt(index);
}

void CSetOfExplodingEntities::DetachChildren(int index)
{
    // With parent 7 and children 8 and 9, both children get 0; entity 7 keeps its own parent ID
    // and group-parent flag.
    const int32_t parentId = GetAt(index).ElementId();
    for (CExplodingEntity& entity : *this)
        if (entity.m_parentId == parentId)
            entity.m_parentId = 0;
}

CExplodingEntity* CSetOfExplodingEntities::GetOnlyGroupParent()
{
    CExplodingEntity* found = nullptr;
    for (CExplodingEntity& entity : *this) {
        if (!entity.m_groupParent)
            continue;
        // A second parent makes the choice ambiguous, so the scan ends here.
        if (found)
            return nullptr;
        found = &entity;
    }
    return found;
}
