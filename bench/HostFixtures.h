// Host fixtures for benchmarks: the host's grid of bodies (boxes and cylinders, a line on every
// tenth) with the module connected in-process, so that model and engine benchmarks run against the
// real gate; and the host's bare enumeration of the same drawing, the floor the module's own
// enumerations are measured against.
//
//   struct Scene { benchhost::AssemblyHost assembly{benchhost::kBodies}; ... };
//   Scene& scene = benchhost::Shared<Scene>();      // built once, on first use, outside the timing
#pragma once

#include "BenchTable.h"
#include "host/core/Host.h"
#include "host/core/SampleAssembly.h"
#include "splinta/model/AcceptedTypes.h"
#include "splinta/model/SetOfAxes.h"
#include "splinta/plugin/ElementId.h"
#include "splinta/plugin/HostOps.h"
#include "splinta/plugin/entities/EntityRecord.h"
#include "support/InProcessModule.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace benchhost {

constexpr size_t kBodies = 90910; // plus one line per ten bodies: 100 001 entities

struct AssemblyHost {
    // The host's working folder is `workingFolder`, or the current directory when empty.
    explicit AssemblyHost(size_t bodyCount, const std::string& workingFolder = {}) : host(workingFolder)
    {
        host.AdoptDrawing(ostrana::SampleAssembly::Grid(bodyCount));
        module.emplace(host); // connected to the drawing it will work on
    }
    ostrana::Drawing& Drawing() { return host.GetDrawing(); }

    ostrana::Host host;
    std::optional<support::InProcessModule> module;
};

// One scene for every benchmark of the program.
template <class Scene> Scene& Shared()
{
    static std::unique_ptr<Scene> scene = std::make_unique<Scene>();
    return *scene;
}

struct NoPreparation {
    void operator()(CExplodingEntity&, int) const {}
};

// Puts every entity of the drawing, by its element ID, on the six standard axes in turn; `prepare`
// sees each exploding entity with its running number before it is added.
template <class Prepare = NoPreparation>
void SpreadOverStandardAxes(CSetOfAxes& axes, ostrana::Drawing& drawing, Prepare prepare = {})
{
    int slot = 0;
    for (uint32_t handle : drawing.Handles()) {
        CExplodingEntity entity;
        entity.SetElementId(static_cast<int32_t>(GetOrCreateElementId(handle)));
        prepare(entity, slot);
        axes[slot++ % kStandardAxisCount].m_entities.Add(entity);
    }
}

namespace detail {
struct CountBuffer {
    _entity m_record; // the host fills the record before every call
    uint32_t m_count;
};
extern "C" inline uint32_t CountEntity(uint32_t address)
{
    ++reinterpret_cast<CountBuffer*>(static_cast<uintptr_t>(address))->m_count;
    return 0;
}
} // namespace detail

// The host's enumeration of the accepted types with a callback that only counts, on the drawing the
// module is connected to.
inline void BareEnumeration(benchmark::State& state)
{
    detail::CountBuffer buffer{};
    for (auto _ : state) {
        buffer.m_count = 0;
        EnumerateEntities(TypeMask.m_low, TypeMask.m_high, &detail::CountEntity, &buffer, 0, 0, 0);
        benchmark::DoNotOptimize(buffer.m_count);
    }
    state.counters["entities"] = buffer.m_count;
    benchtable::Describe(state, benchtable::Row("bare enumeration", static_cast<long>(buffer.m_count)));
}

} // namespace benchhost
