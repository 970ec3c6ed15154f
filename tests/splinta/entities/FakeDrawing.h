// A careless host behind the recording gate, for what the real host core never does: it answers
// ReadEntity and GetMaxEntityDataSize, decoding each block from its own offsets (not the module's
// structs), and can be told to claim more vertices than it wrote or to point outside the buffer.
#pragma once

#include "splinta/plugin/RecordingGate.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

struct FakeVertex {
    double h, x, y;
};

struct FakeEntity {
    uint16_t type = 22;
    std::vector<FakeVertex> vertices;
    double offset[3] = {0.0, 0.0, 0.0}; // placement: a translation
};

class FakeDrawing {
public:
    explicit FakeDrawing(RecordingGate& gate)
    {
        gate.answer = [this](uint32_t code, void* block) { return Answer(code, block); };
    }

    std::map<uint32_t, FakeEntity> entities;
    uint32_t maxDataSize = 0;
    // Misbehaviour: the record claims this many vertices more than were written.
    uint16_t extraVerticesClaimed = 0;
    // Misbehaviour: the record's vertex address points at the drawing's own memory.
    bool pointOutsideBuffer = false;

    // What the last ReadEntity was handed.
    const void* lastBuffer = nullptr;
    uint16_t lastBufferSize = 0;

private:
    template <class T> static T Get(const void* block, size_t offset)
    {
        T v;
        std::memcpy(&v, static_cast<const uint8_t*>(block) + offset, sizeof(T));
        return v;
    }
    template <class T> static T* Ptr(const void* block, size_t offset)
    {
        return reinterpret_cast<T*>(static_cast<uintptr_t>(Get<uint32_t>(block, offset)));
    }
    template <class T> static void Put(void* at, size_t offset, T v)
    {
        std::memcpy(static_cast<uint8_t*>(at) + offset, &v, sizeof(T));
    }
    static void Translation(void* matrix, const double* t)
    {
        double m[16] = {1, 0, 0, t[0], 0, 1, 0, t[1], 0, 0, 1, t[2], 0, 0, 0, 1};
        std::memcpy(matrix, m, sizeof(m));
    }

    uint32_t Answer(uint32_t code, void* block)
    {
        switch (code) {
        case 0x1E: { // ReadEntity
            lastBuffer = Ptr<void>(block, 8);
            lastBufferSize = Get<uint16_t>(block, 12);
            auto it = entities.find(Get<uint32_t>(block, 0));
            if (it == entities.end())
                return 0;
            const FakeEntity& e = it->second;
            auto* record = Ptr<uint8_t>(block, 4);
            std::memset(record, 0, 332);
            Put<uint16_t>(record, 0, e.type);
            Put<uint32_t>(record, 12, it->first);
            if (e.type == 22) {
                const size_t fits = lastBuffer ? lastBufferSize / 24 : 0;
                const size_t n = e.vertices.size() < fits ? e.vertices.size() : fits;
                if (n > 0)
                    std::memcpy(const_cast<void*>(lastBuffer), e.vertices.data(), n * 24);
                Put<uint16_t>(record, 102, static_cast<uint16_t>(e.vertices.size() + extraVerticesClaimed));
                const void* where =
                    pointOutsideBuffer ? static_cast<const void*>(e.vertices.data()) : lastBuffer;
                Put<uint32_t>(record, 104, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(where)));
            }
            if (void* matrix = Ptr<void>(block, 14))
                Translation(matrix, e.offset);
            return 1;
        }
        case 0x94:
            return maxDataSize;
        default:
            return 0;
        }
    }
};
