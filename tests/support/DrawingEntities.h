// Reading drawing entities through the module's gate, the way the module itself sees them: their
// records, the exploding entity adding one to an axis makes, and the element ID each carries.
// Needs the module connected to a host (support/InProcessModule.h).
#pragma once

#include "splinta/model/ExplodingEntity.h"
#include "splinta/plugin/ElementId.h"
#include "splinta/plugin/HostGate.h"
#include "splinta/plugin/HostOps.h"
#include "splinta/plugin/entities/EntityRecord.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace support {

inline _entity ReadRecord(uint32_t handle)
{
    _entity record{};
    EXPECT_NE(ReadEntity(handle, &record, nullptr, 0, nullptr), 0) << "no entity " << handle;
    return record;
}

// An exploding entity for the drawing entity, the way adding it to an axis makes one.
inline CExplodingEntity EntityFromDrawing(uint32_t handle)
{
    CExplodingEntity entity;
    EXPECT_TRUE(entity.InitFromRecord(ReadRecord(handle))) << "entity " << handle;
    entity.m_handle = handle;
    return entity;
}

// Gives the drawing entity exactly this element ID.
inline void SetElementIdOf(uint32_t handle, uint32_t id)
{
    MyAppData_t record = MakeElementIdRecord();
    record.elementId = id;
    SetEntityAppData(handle, &record);
}

// The element ID the drawing entity carries, 0 for none.
inline uint32_t ElementIdOf(uint32_t handle)
{
    MyAppData_t record = MakeElementIdRecord();
    return GetEntityAppData(handle, AppDataId, &record, 8) != 0 ? record.elementId : 0;
}

} // namespace support
