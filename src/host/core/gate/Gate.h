// The host's end of the plug-in wire: the function handed to every module, the contexts its calls
// carry, and the calls being served. One per Host. A call finds its Host by its context, takes the
// in-order draw of a dynamic frame straight to the session, and hands every other block to the
// BlockDecoder inside a try: nothing the host does unwinds into a module.
#pragma once

#include "host/core/gate/BlockDecoder.h"

#include <cstdint>
#include <vector>

namespace ostrana {

class Host;
class ModuleConnection;

class Gate {
public:
    explicit Gate(Host& host);
    ~Gate();
    Gate(const Gate&) = delete;
    Gate& operator=(const Gate&) = delete;

    // The function handed to modules (HostGateFn shape). Unknown contexts and codes answer 0.
    static uint32_t Enter(void* block, uint32_t context, uint32_t code);
    // A context for a module's calls (nullptr: the host's own, whose callbacks run directly).
    uint32_t Register(ModuleConnection* module);
    static void Release(uint32_t context);
    // One operation as if called by the module of that context (0: the host's own context).
    uint32_t Call(uint32_t code, void* block, uint32_t context = 0);

    // The module whose call is being served (nullptr: none, or the host's own context).
    const ModuleConnection* Caller() const { return m_callers.empty() ? nullptr : m_callers.back(); }
    // Runs a function a block handed over, the way the calling module wants its callbacks run.
    uint32_t RunCallback(uint32_t function, uint32_t argument);

    // Operations that ended in an exception (answered with their neutral result).
    int FailedCalls() const { return m_failedCalls; }
    const std::vector<uint32_t>& UnknownCodes() const { return m_decoder.UnknownCodes(); }

private:
    [[gnu::noinline]] uint32_t Serve(ModuleConnection* caller, uint32_t code, uint8_t* b);

    Host& m_host;
    BlockDecoder m_decoder;
    std::vector<ModuleConnection*> m_callers; // innermost caller last (nullptr: no module)
    uint32_t m_ownContext = 0;
    int m_failedCalls = 0;
};

} // namespace ostrana
