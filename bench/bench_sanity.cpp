// The sanity check of element IDs on the host's grid of bodies (every tenth with a line), about
// 100 000 entities, each with an element ID and every hundredth carrying its predecessor's ID (1 %
// duplicated), against the host's bare enumeration of the same drawing. The duplicates are put back
// before each run, outside the timing.
#include "BenchTable.h"
#include "HostFixtures.h"
#include "platform/framework/TestResponder.h"
#include "splinta/engine/ElementIdCheck.h"
#include "splinta/model/AcceptedTypes.h"
#include "splinta/plugin/ElementId.h"
#include "splinta/plugin/HostOps.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <vector>

namespace {

struct Scene {
    benchhost::AssemblyHost assembly{benchhost::kBodies};
    fw::TestResponder responder;  // takes the "Errors found" message of every run
    std::vector<uint32_t> copies; // handles of the entities that share an ID
    std::vector<MyAppData_t> copiedIds;

    Scene()
    {
        support::InProcessModule::RegisterApplication();
        uint32_t previous = 0;
        size_t index = 0;
        for (uint32_t handle : assembly.Drawing().Handles()) {
            const uint32_t id = GetOrCreateElementId(handle);
            if (index++ % 100 == 99) {
                MyAppData_t record = MakeElementIdRecord();
                record.elementId = previous;
                copies.push_back(handle);
                copiedIds.push_back(record);
            }
            previous = id;
        }
        Duplicate();
    }
    void Duplicate()
    {
        for (size_t i = 0; i < copies.size(); ++i)
            SetEntityAppData(copies[i], &copiedIds[i]);
    }
};

Scene& TheScene()
{
    return benchhost::Shared<Scene>();
}

void SanityCheckOnePercentDuplicated(benchmark::State& state)
{
    Scene& scene = TheScene();
    ElementIdCheckResult_t result;
    for (auto _ : state) {
        state.PauseTiming();
        scene.Duplicate();
        scene.responder.ClearRecords();
        state.ResumeTiming();
        result = CheckElementIds(false);
    }
    state.counters["entities"] = result.m_count;
    state.counters["doubles"] = static_cast<double>(result.m_doubleIds);
    benchtable::Describe(
        state, benchtable::Row("element ID sanity check, 1 % doubles", static_cast<long>(result.m_count))
                   .Reference("BareEnumeration"));
}

// The duplicate search alone, on the collected IDs.
void FindDoubleIdsAlone(benchmark::State& state)
{
    Scene& scene = TheScene();
    scene.Duplicate();
    CRefArray<MyAppData_t> ids;
    CRefArray<uint32_t> handles;
    CollectIdBuffer_t buffer{};
    buffer.m_ids = &ids;
    buffer.m_handles = &handles;
    EnumerateEntities(TypeMask.m_low, TypeMask.m_high, &CollectIdCallback, &buffer, 0, 0, 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(FindDoubleIds(ids));
    state.counters["ids"] = ids.GetSize();
    benchtable::Describe(state, benchtable::Row("duplicate search alone", ids.GetSize()));
}

void BareEnumeration(benchmark::State& state)
{
    TheScene();
    benchhost::BareEnumeration(state);
}

} // namespace

BENCHMARK(SanityCheckOnePercentDuplicated)->Unit(benchmark::kMillisecond);
BENCHMARK(FindDoubleIdsAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(BareEnumeration)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
