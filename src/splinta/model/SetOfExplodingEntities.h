#pragma once
// CSetOfExplodingEntities: the exploding entities of one axis, by value, in display order (the
// order the grid shows and the engine visits). A group child finds its parent in the same set by
// the parent's element ID.

#include "splinta/model/ExplodingEntity.h"
#include "splinta/model/RefArray.h"

#include <cstdint>

struct FileStream_t;

class CSetOfExplodingEntities : public CRefArray<CExplodingEntity> {
public:
    // Index of the first entity carrying that element ID, or -1.
    int FindById(int32_t id) const;
    // The same entity as FindById, or null.
    CExplodingEntity* FindEntityById(int32_t id);
    const CExplodingEntity* FindEntityById(int32_t id) const;

    // The children of the entity at index become plain entities (parent ID 0); they stay in the set.
    void DetachChildren(int index);

    // The group parent of the set when there is exactly one; null with none or several.
    CExplodingEntity* GetOnlyGroupParent();

    // The entities block of the explode data format (defined in persistence/storage).
    void Write(FileStream_t& stream) const;
    void Read(FileStream_t& stream);
};
