// A test fixture with the stand-in host's core connected to the module in-process, as the host
// connects a module, on a host of each placement convention. Afterwards the module is back on the stub.
#pragma once

#include "host/core/Host.h"
#include "splinta/geometry/MatrixRecord.h"
#include "support/InProcessModule.h"
#include "support/PlacementConventions.h"

#include <gtest/gtest.h>

class HostCoreFixture : public ::testing::TestWithParam<ostrana::PlacementConvention> {
protected:
    HostCoreFixture() { host.SetPlacementConvention(GetParam()); }

    // A placement moved by t, written the way this host writes its placements.
    void Translate(MatrixRecord_t& placement, int axis, double t) const
    {
        if (GetParam() == ostrana::PlacementConvention::Row)
            placement.Set(3, axis, t);
        else
            placement.Set(axis, 3, t);
    }

    ostrana::Host host;
    support::InProcessModule connected{host};
    ostrana::ModuleConnection& module = connected.Connection();
    ostrana::Drawing& drawing = host.GetDrawing();
};
