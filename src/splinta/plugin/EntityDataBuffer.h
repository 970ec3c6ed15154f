// The shared buffer for the variable-length part of entity records (polyline vertices). Allocated on
// first use with the host's size (GetMaxEntityDataSize, 32768 when the host answers 0), kept until
// entry code 7 frees it; the next use allocates it anew. Its contents never outlive one read: the
// reader copies the vertices out at once.
#pragma once

#include <cstdint>

// The buffer, allocated if needed; null if it cannot be allocated.
void* GetEntityDataBuffer();

// What a caller may hand to ReadEntity as the buffer's size: the allocated size, but at most 32767,
// the largest the u16 size field carries. 0 while no buffer is allocated.
uint32_t GetEntityDataBufferSize();

// Entry code 7. Nothing happens when no buffer is allocated.
void FreeEntityDataBuffer();
