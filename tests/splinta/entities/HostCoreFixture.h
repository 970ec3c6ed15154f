// A test fixture with the stand-in host's core connected to the module in-process, as the host
// connects a module: entry code 3 hands over its gate. Afterwards the module is back on the stub.
#pragma once

#include "host/core/Host.h"
#include "splinta/plugin/EntityDataBuffer.h"
#include "splinta/plugin/Entry.h"
#include "splinta/plugin/HostGate.h"

#include <gtest/gtest.h>

class HostCoreFixture : public ::testing::Test {
protected:
    HostCoreFixture() { FreeEntityDataBuffer(); }
    ~HostCoreFixture() override
    {
        FreeEntityDataBuffer();
        uint32_t words[2] = {HostAddress(reinterpret_cast<const void*>(&StubHostGate)), 0};
        SplintaEntry(ENTRY_Connect, words);
    }

    ostrana::Host host;
    ostrana::ModuleConnection& module = host.ConnectEntry(&SplintaEntry);
    ostrana::Drawing& drawing = host.GetDrawing();
};
