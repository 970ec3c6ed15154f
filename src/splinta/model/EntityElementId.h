#pragma once
// Reading a drawing entity's element ID without attaching one.

#include <cstdint>

// True and the ID in id when the drawing entity carries the module's element-ID record.
bool FindElementId(uint32_t handle, int32_t& id);
