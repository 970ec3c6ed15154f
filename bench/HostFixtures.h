// Host fixtures for benchmarks: a host core holding a generated assembly of n bodies (boxes and
// cylinders on a grid, a line on every tenth), so that model and engine benchmarks run against the
// real gate. The host's working folder is the current directory.
//
//   benchhost::AssemblyHost fixture(100000);
//   ostrana::Host& host = fixture.host;                 // connect the module with host.ConnectEntry
//   const std::vector<uint32_t>& bodies = fixture.bodies;
#pragma once

#include "host/core/Host.h"
#include "host/core/SampleAssembly.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace benchhost {

struct AssemblyHost {
    explicit AssemblyHost(size_t bodyCount)
    {
        host.AdoptDrawing(ostrana::SampleAssembly::Grid(bodyCount));
        for (auto& [serial, e] : host.GetDrawing().Entities())
            if (e.type == ostrana::type::Body)
                bodies.push_back(e.handle);
    }
    ostrana::Host host;
    std::vector<uint32_t> bodies; // handles at construction (they change when replaced)
};

} // namespace benchhost
