#include "splinta/plugin/HostGate.h"

// Every block field that holds an address is 32 bits wide; the module must be built as i386 code.
static_assert(sizeof(void*) == 4, "the host's parameter blocks carry 32-bit addresses");

uint32_t StubHostGate(void*, uint32_t, uint32_t)
{
    return 0;
}

HostGateFn HostGate = &StubHostGate;
uint32_t HostContext = 0;
uint16_t AppDataId = 0;
