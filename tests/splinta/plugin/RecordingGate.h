// A host gate for tests about the module's side of the wire: it connects itself through entry code 3,
// keeps a byte copy of every block it is handed (sizes from its own table of the host's layouts, so a
// wrong layout in the module shows) and answers through a handler the test sets.
#pragma once

#include "splinta/plugin/Entry.h"
#include "splinta/plugin/HostGate.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <vector>

struct GateCall {
    uint32_t code = 0;
    uint32_t context = 0;
    void* block = nullptr;
    std::vector<uint8_t> bytes;

    uint32_t U32(size_t offset) const { return Read<uint32_t>(offset); }
    uint16_t U16(size_t offset) const { return Read<uint16_t>(offset); }
    uint8_t U8(size_t offset) const { return Read<uint8_t>(offset); }

    template <class T> T Read(size_t offset) const
    {
        T value{};
        if (offset + sizeof(T) <= bytes.size())
            std::memcpy(&value, bytes.data() + offset, sizeof(T));
        return value;
    }
};

class RecordingGate {
public:
    static constexpr uint32_t Context = 0xC0FFEE01;

    RecordingGate()
    {
        s_current = this;
        uint32_t words[2] = {static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&Gate)), Context};
        SplintaEntry(3, words);
    }
    ~RecordingGate()
    {
        uint32_t words[2] = {static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&StubHostGate)), 0};
        SplintaEntry(3, words);
        s_current = nullptr;
    }
    RecordingGate(const RecordingGate&) = delete;
    RecordingGate& operator=(const RecordingGate&) = delete;

    // Answers every call; the default answers 0. It may write into the block's targets.
    std::function<uint32_t(uint32_t code, void* block)> answer;
    std::vector<GateCall> calls;

    size_t Count(uint32_t code) const
    {
        size_t n = 0;
        for (const GateCall& c : calls)
            n += c.code == code ? 1 : 0;
        return n;
    }
    const GateCall* Last(uint32_t code) const
    {
        for (auto it = calls.rbegin(); it != calls.rend(); ++it)
            if (it->code == code)
                return &*it;
        return nullptr;
    }

    // The host's block sizes, written down independently of the module's structs.
    static size_t BlockSize(uint32_t code)
    {
        static const std::map<uint32_t, size_t> sizes = {
            {0x06, 4},  {0x0A, 0},   {0x0C, 22},  {0x13, 35},  {0x14, 8},  {0x16, 26},  {0x19, 8},
            {0x1D, 4},  {0x1E, 18},  {0x24, 6},   {0x2E, 4},   {0x3D, 4},  {0x3F, 19},  {0x46, 8},
            {0x49, 10}, {0x5A, 8},   {0x63, 12},  {0x76, 2},   {0x7C, 6},  {0x94, 0},   {0xA2, 4},
            {0xA3, 8},  {0xA4, 14},  {0xA7, 4},   {0xA8, 4},   {0xA9, 8},  {0xAA, 8},   {0xAD, 8},
            {0xAE, 6},  {0x12D, 6},  {0x148, 4},  {0x15A, 16}, {0x188, 8}, {0x189, 12}, {0x18A, 12},
            {0x1A0, 4}, {0x1A7, 12}, {0x1C1, 13}, {0x1C2, 24}, {0x1CD, 8}, {0x1CE, 8}};
        auto it = sizes.find(code);
        return it == sizes.end() ? 0 : it->second;
    }

private:
    static uint32_t Gate(void* block, uint32_t context, uint32_t code)
    {
        RecordingGate* self = s_current;
        GateCall call{code, context, block, {}};
        size_t size = BlockSize(code);
        if (block != nullptr && size > 0) {
            const auto* p = static_cast<const uint8_t*>(block);
            call.bytes.assign(p, p + size);
        }
        self->calls.push_back(std::move(call));
        return self->answer ? self->answer(code, block) : 0;
    }

    static inline RecordingGate* s_current = nullptr;
};
