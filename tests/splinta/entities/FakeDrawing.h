// A small stand-in drawing behind the recording gate: it answers the entity operations the wrappers
// use, decoding each block from its own offsets (not the module's structs), and can be told to
// misbehave the way a careless host might.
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
    uint8_t defaultColour = 9;
    bool bodyExtentFails = false;
    // Misbehaviour: the record claims this many vertices more than were written.
    uint16_t extraVerticesClaimed = 0;
    // Misbehaviour: the record's vertex address points at the drawing's own memory.
    bool pointOutsideBuffer = false;

    // What the last ReadEntity was handed.
    const void* lastBuffer = nullptr;
    uint16_t lastBufferSize = 0;
    // What the last AddEntity was handed.
    uint8_t lastAddedColour = 0;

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
    // Row-major 4x4 applied to (x, y, z, 1).
    static void Apply(const double* m, const double* in, double z, double* out)
    {
        for (int r = 0; r < 3; ++r)
            out[r] = m[r * 4] * in[0] + m[r * 4 + 1] * in[1] + m[r * 4 + 2] * z + m[r * 4 + 3];
    }
    static void Translation(void* matrix, const double* t)
    {
        double m[16] = {1, 0, 0, t[0], 0, 1, 0, t[1], 0, 0, 1, t[2], 0, 0, 0, 1};
        std::memcpy(matrix, m, sizeof(m));
    }

    uint32_t Answer(uint32_t code, void* block)
    {
        switch (code) {
        case 0x24: { // GetDefaultAttributes
            auto* attr = Ptr<uint8_t>(block, 2);
            attr[0] = 1;
            attr[1] = 2;
            attr[2] = defaultColour;
            attr[3] = 3;
            Put<uint16_t>(attr, 4, Get<uint16_t>(block, 0));
            return 0;
        }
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
        case 0x63: // EntityPointToWorld
            Apply(Ptr<double>(block, 4), Ptr<double>(block, 0), 0.0, Ptr<double>(block, 8));
            return 0;
        case 0x1A7: { // GetBodyExtent
            if (bodyExtentFails)
                return 0;
            const double t[3] = {100.0, 200.0, 300.0};
            Translation(Ptr<void>(block, 4), t);
            const double corners[6] = {-1, -2, -3, 4, 5, 6};
            std::memcpy(Ptr<double>(block, 8), corners, sizeof(corners));
            return 1;
        }
        case 0x15A: { // BodyPointToWorld
            const double* in = Ptr<double>(block, 0);
            Apply(Ptr<double>(block, 4), in, in[2], Ptr<double>(block, 12));
            return 0;
        }
        case 0x94:
            return maxDataSize;
        case 0x0C: // AddEntity
            lastAddedColour = Ptr<uint8_t>(block, 2)[2];
            return 0x500 + static_cast<uint32_t>(entities.size());
        default:
            return 0;
        }
    }
};
