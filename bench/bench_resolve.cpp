// Reconnecting explode data after the drawing was reopened, when every handle is missing and each
// exploding entity is found again by element ID in one enumeration of the drawing, against the
// host's bare enumeration of the same drawing (a callback that does nothing). The drawing is the
// host's grid of bodies (every tenth with a line), about 100 000 entities, each an exploding entity
// on one of the six standard axes.
#include "host/core/Host.h"
#include "host/core/SampleAssembly.h"
#include "splinta/model/SetOfAxes.h"
#include "splinta/plugin/ElementId.h"
#include "splinta/plugin/Entry.h"
#include "splinta/plugin/HostOps.h"
#include "splinta/plugin/entities/EntityRecord.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <memory>

namespace {

constexpr size_t kBodies = 90910; // plus one line per ten bodies: 100 001 entities

struct Scene {
    ostrana::Host host;
    CSetOfAxes axes;

    Scene()
    {
        host.AdoptDrawing(ostrana::SampleAssembly::Grid(kBodies));
        host.ConnectEntry(&SplintaEntry).RunCommand();
        int slot = 0;
        for (uint32_t handle : host.GetDrawing().Handles()) {
            CExplodingEntity entity;
            entity.SetElementId(static_cast<int32_t>(GetOrCreateElementId(handle)));
            axes[slot++ % kStandardAxisCount].m_entities.Add(entity);
        }
    }
    // As read from the explode data: element IDs only, no handles.
    void ForgetHandles()
    {
        for (CExplodeAxis& axis : axes)
            for (CExplodingEntity& entity : axis.m_entities)
                entity.m_handle = 0;
    }
};

Scene& TheScene()
{
    static std::unique_ptr<Scene> scene = std::make_unique<Scene>();
    return *scene;
}

void ResolveAfterReopen(benchmark::State& state)
{
    Scene& scene = TheScene();
    for (auto _ : state) {
        state.PauseTiming();
        scene.ForgetHandles();
        state.ResumeTiming();
        scene.axes.ReconnectToDrawing();
    }
    int found = 0;
    for (const CExplodeAxis& axis : scene.axes)
        for (const CExplodingEntity& entity : axis.m_entities)
            found += entity.m_handle != 0;
    state.counters["entities"] = static_cast<double>(scene.host.GetDrawing().Count());
    state.counters["found"] = found;
}

struct BareBuffer {
    _entity m_record;
    uint32_t m_count;
};

extern "C" uint32_t CountEntity(uint32_t address)
{
    ++reinterpret_cast<BareBuffer*>(static_cast<uintptr_t>(address))->m_count;
    return 0;
}

void BareEnumeration(benchmark::State& state)
{
    TheScene(); // the same drawing, connected
    BareBuffer buffer{};
    for (auto _ : state) {
        buffer.m_count = 0;
        EnumerateEntities(TypeMask.m_low, TypeMask.m_high, &CountEntity, &buffer, 0, 0, 0);
        benchmark::DoNotOptimize(buffer.m_count);
    }
    state.counters["entities"] = buffer.m_count;
}

} // namespace

BENCHMARK(ResolveAfterReopen)->Unit(benchmark::kMillisecond);
BENCHMARK(BareEnumeration)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
