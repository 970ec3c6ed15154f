/*
 * Keeps one module-wide buffer that is allocated lazily, with its size recorded beside it so that
 * both are set and cleared together.
 */
#include "splinta/plugin/EntityDataBuffer.h"

#include "splinta/plugin/HostOps.h"

#include <new>

namespace {

constexpr uint32_t DefaultBufferSize = 32768;
constexpr uint32_t LargestReadSize = 0x7FFF;

unsigned char* EntityDataBuffer = nullptr;
uint32_t EntityDataBufferBytes = 0;

} // namespace

void* GetEntityDataBuffer()
{
    if (EntityDataBuffer == nullptr) {
        uint32_t size = GetMaxEntityDataSize();
        if (size == 0)
            size = DefaultBufferSize;
        EntityDataBuffer = new (std::nothrow) unsigned char[size];
        // A failed allocation records size 0 and leaves the pointer null, so the next call tries
        // again.
        EntityDataBufferBytes = EntityDataBuffer != nullptr ? size : 0;
    }
    return EntityDataBuffer;
}

uint32_t GetEntityDataBufferSize()
{
    // The default allocation of 32768 is reported as 32767.
    return EntityDataBufferBytes < LargestReadSize ? EntityDataBufferBytes : LargestReadSize;
}

void FreeEntityDataBuffer()
{
    delete[] EntityDataBuffer;
    EntityDataBuffer = nullptr;
    EntityDataBufferBytes = 0;
}
