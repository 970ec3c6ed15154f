// The one door from the module to the host: a function pointer the host hands over with entry code 3,
// called with (parameter block, context handle, operation code). Until then it points at a stub that
// answers 0 to everything, which every caller reads as "nothing found, nothing done".
// Everything runs on the host's user-interface thread; nothing here is locked.
#pragma once

#include <cstdint>

// The host's call gate.
using HostGateFn = uint32_t (*)(void* block, uint32_t context, uint32_t code);

// A module function handed to the host in a block: one 32-bit argument, a 32-bit result. Loop callbacks
// answer 2 to stop and 0 to go on. Define them extern "C" and let no exception leave them.
using HostCallback = uint32_t (*)(uint32_t);

// The gate in place before the host connects: ignores its arguments and answers 0.
uint32_t StubHostGate(void* block, uint32_t context, uint32_t code);

// Module-wide gate state: the gate, the host's opaque context handle passed back on every call, and the
// application id of the element-ID records (low 16 bits of RegisterAppId, set on each command start).
extern HostGateFn HostGate;
extern uint32_t HostContext;
extern uint16_t AppDataId;

// Calls the gate with HostContext; the block is read (and written) by the host during the call only.
// Inline: an animation step calls it once per entity.
inline uint32_t CallHost(uint32_t code, void* block)
{
    return HostGate(block, HostContext, code);
}

// Block fields carry addresses as u32; the wire form has no room for anything wider.
inline uint32_t HostAddress(const void* p)
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
}
inline uint32_t HostAddress(HostCallback fn)
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(fn));
}
