// A test fixture with the stand-in host's core connected to the module in-process, as the host
// connects a module. Afterwards the module is back on the stub.
#pragma once

#include "host/core/Host.h"
#include "support/InProcessModule.h"

#include <gtest/gtest.h>

class HostCoreFixture : public ::testing::Test {
protected:
    ostrana::Host host;
    support::InProcessModule connected{host};
    ostrana::ModuleConnection& module = connected.Connection();
    ostrana::Drawing& drawing = host.GetDrawing();
};
