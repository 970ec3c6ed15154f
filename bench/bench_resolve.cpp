// Reconnecting explode data after the drawing was reopened, when every handle is missing and each
// exploding entity is found again by element ID in one enumeration of the drawing, against the
// host's bare enumeration of the same drawing (a callback that does nothing). The drawing is the
// host's grid of bodies (every tenth with a line), about 100 000 entities, each an exploding entity
// on one of the six standard axes. The same reconnection once more on a host that keeps its
// placement records transposed: the module cannot prove its placing of body corners equal to the
// host's there, and asks the host for both corners of every body (three calls instead of one).
#include "BenchTable.h"
#include "HostFixtures.h"
#include "splinta/model/SetOfAxes.h"
#include "splinta/plugin/HostOps.h"

#include <benchmark/benchmark.h>

#include <cstddef>

namespace {

struct Scene {
    benchhost::AssemblyHost assembly{benchhost::kBodies};
    CSetOfAxes axes;

    Scene()
    {
        assembly.module->Connection().RunCommand();
        benchhost::SpreadOverStandardAxes(axes, assembly.Drawing());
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
    return benchhost::Shared<Scene>();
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
    state.counters["entities"] = static_cast<double>(scene.assembly.Drawing().Count());
    state.counters["found"] = found;
    benchtable::Describe(
        state, benchtable::Row("reconnect after reopen", static_cast<long>(scene.assembly.Drawing().Count()))
                   .Reference("BareEnumeration")
                   .AtMost(2.5));
}

void ResolveAfterReopenRowHost(benchmark::State& state)
{
    Scene& scene = TheScene();
    scene.assembly.host.SetPlacementConvention(ostrana::PlacementConvention::Row);
    for (auto _ : state) {
        state.PauseTiming();
        scene.ForgetHandles();
        state.ResumeTiming();
        scene.axes.ReconnectToDrawing();
    }
    scene.assembly.host.SetPlacementConvention(ostrana::PlacementConvention::Column);
    benchtable::Describe(state, benchtable::Row("reconnect after reopen, host with transposed placements",
                                                static_cast<long>(scene.assembly.Drawing().Count()))
                                    .Reference("BareEnumeration"));
}

void BareEnumeration(benchmark::State& state)
{
    TheScene(); // the same drawing, connected
    benchhost::BareEnumeration(state);
}

} // namespace

BENCHMARK(ResolveAfterReopen)->Unit(benchmark::kMillisecond);
BENCHMARK(ResolveAfterReopenRowHost)->Unit(benchmark::kMillisecond);
BENCHMARK(BareEnumeration)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
