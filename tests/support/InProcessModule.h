// The module connected in-process to a host core through its entry, as the host connects a module
// (entry code 3 hands over its gate). Afterwards the module is back on the stub gate with no entity
// data buffer, so the next test starts from the module-wide state a fresh load leaves.
//
//   ostrana::Host m_host;
//   support::InProcessModule m_module{m_host};   // declared after the host it connects
#pragma once

#include "host/core/Host.h"
#include "splinta/plugin/EntityDataBuffer.h"
#include "splinta/plugin/Entry.h"
#include "splinta/plugin/HostGate.h"
#include "splinta/plugin/HostOps.h"
#include "splinta/plugin/ModuleName.h"

#include <cstdint>

namespace support {

class InProcessModule {
public:
    explicit InProcessModule(ostrana::Host& host, ostrana::CallbackMode mode = ostrana::CallbackMode::Direct)
    {
        FreeEntityDataBuffer();
        m_connection = &host.ConnectEntry(&SplintaEntry, mode);
    }
    ~InProcessModule()
    {
        FreeEntityDataBuffer();
        uint32_t words[2] = {HostAddress(reinterpret_cast<const void*>(&StubHostGate)), 0};
        SplintaEntry(ENTRY_Connect, words);
    }
    InProcessModule(const InProcessModule&) = delete;
    InProcessModule& operator=(const InProcessModule&) = delete;

    ostrana::ModuleConnection& Connection() const { return *m_connection; }

    // What a command start registers, without opening the dialog.
    static void RegisterApplication()
    {
        AppDataId = static_cast<uint16_t>(RegisterAppId(ModuleName) & 0xFFFFu);
    }

private:
    ostrana::ModuleConnection* m_connection = nullptr;
};

} // namespace support
