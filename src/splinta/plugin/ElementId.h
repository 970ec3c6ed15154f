// Element IDs: the module's random 32-bit mark on a drawing entity, kept by the host as application
// data under the module's application id. Unlike entity handles they survive every replacement of the
// entity, so the explode data find their entities by them. Valid only after the first command start
// (AppDataId set).
#pragma once

#include <cstdint>

#pragma pack(push, 1)
struct MyAppData_t {
    uint16_t appDataId; // AppDataId
    uint16_t zero;
    uint32_t length; // 8: the bytes that follow
    uint32_t tag;    // ElementIdTag
    uint32_t elementId;
};
#pragma pack(pop)

inline constexpr uint32_t ElementIdTag = 0x006144EC;

// A record ready for the host: AppDataId, 0, 8, the tag, and element ID 0.
MyAppData_t MakeElementIdRecord();

// The entity's element ID; one is attached first if the entity has none.
uint32_t GetOrCreateElementId(uint32_t handle);

// Attaches a new random element ID to the entity (replacing any it had), requests one refresh and
// returns the ID.
uint32_t CreateElementId(uint32_t handle);
