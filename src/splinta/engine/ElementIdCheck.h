// The sanity check of element IDs. Copies made in the host carry their original's element ID, which
// would make finding entities by ID ambiguous; the check gives every later holder of an ID (in the
// host's enumeration order) a fresh one, so that the first holder keeps the ID the explode data
// refer to. Exploding entities are left as they are.
#pragma once

#include "splinta/model/RefArray.h"
#include "splinta/plugin/ElementId.h"
#include "splinta/plugin/entities/EntityRecord.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The enumeration buffer of CollectIdCallback: the host's record, then the two parallel arrays that
// the callback appends to (index i of both belongs to one drawing entity).
struct CollectIdBuffer_t {
    _entity m_record;
    CRefArray<MyAppData_t>* m_ids;
    CRefArray<uint32_t>* m_handles;
};
static_assert(offsetof(CollectIdBuffer_t, m_ids) == 332, "the caller's context follows the record");

// What one check found: the entities listed with an ID, and the pairs of equal IDs among them.
struct ElementIdCheckResult_t {
    int m_count = 0;
    int64_t m_doubleIds = 0;
};

// Every pair (i < j) of equal element IDs is one double ID; m_laterHolders are the indexes j that
// are not the first holder of their ID, ascending. The same answer as comparing all pairs, in
// O(n log n).
struct DoubleIds_t {
    int64_t m_pairs = 0;
    std::vector<int> m_laterHolders;
};
DoubleIds_t FindDoubleIds(const CRefArray<MyAppData_t>& ids);

// Lists every entity of an accepted type that carries an element ID, renews the IDs of the later
// holders of a shared ID and reports: "Errors found ..." whenever something was corrected, "Things
// seem to be okay ..." only when report is true.
ElementIdCheckResult_t CheckElementIds(bool report);

// Enumeration callback: appends the record's element-ID record and handle when it has one. record
// is the address of a CollectIdBuffer_t. Answers 0 (go on).
extern "C" uint32_t CollectIdCallback(uint32_t record);
