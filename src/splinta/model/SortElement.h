#pragma once
// SortElement_t: one element of the working list that orders an axis's entities for automatic
// percentages. The pointer is valid only while the axis's entity set is not resized.

#include "splinta/model/RefArray.h"

class CExplodingEntity;

struct SortElement_t {
    CExplodingEntity* m_entity = nullptr;
    // The smaller and the larger of the two corner distances of the entity's body; 0 for other types.
    double m_near = 0.0;
    double m_far = 0.0;
};

using CSortList = CRefArray<SortElement_t>;
