// The sanity check of element IDs on the host's grid of bodies (every tenth with a line), about
// 100 000 entities, each with an element ID and every hundredth carrying its predecessor's ID (1 %
// duplicated), against the host's bare enumeration of the same drawing. The duplicates are put back
// before each run, outside the timing.
#include "host/core/Host.h"
#include "host/core/SampleAssembly.h"
#include "platform/framework/TestResponder.h"
#include "splinta/engine/ElementIdCheck.h"
#include "splinta/model/AcceptedTypes.h"
#include "splinta/plugin/ElementId.h"
#include "splinta/plugin/Entry.h"
#include "splinta/plugin/HostGate.h"
#include "splinta/plugin/HostOps.h"
#include "splinta/plugin/ModuleName.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <memory>
#include <vector>

namespace {

constexpr size_t kBodies = 90910; // plus one line per ten bodies: 100 001 entities

struct Scene {
    ostrana::Host host;
    fw::TestResponder responder;  // takes the "Errors found" message of every run
    std::vector<uint32_t> copies; // handles of the entities that share an ID
    std::vector<MyAppData_t> copiedIds;

    Scene()
    {
        host.AdoptDrawing(ostrana::SampleAssembly::Grid(kBodies));
        host.ConnectEntry(&SplintaEntry);
        AppDataId = static_cast<uint16_t>(RegisterAppId(ModuleName) & 0xFFFFu);
        uint32_t previous = 0;
        size_t index = 0;
        for (uint32_t handle : host.GetDrawing().Handles()) {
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
    static std::unique_ptr<Scene> scene = std::make_unique<Scene>();
    return *scene;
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
    TheScene();
    BareBuffer buffer{};
    for (auto _ : state) {
        buffer.m_count = 0;
        EnumerateEntities(TypeMask.m_low, TypeMask.m_high, &CountEntity, &buffer, 0, 0, 0);
        benchmark::DoNotOptimize(buffer.m_count);
    }
    state.counters["entities"] = buffer.m_count;
}

} // namespace

BENCHMARK(SanityCheckOnePercentDuplicated)->Unit(benchmark::kMillisecond);
BENCHMARK(FindDoubleIdsAlone)->Unit(benchmark::kMillisecond);
BENCHMARK(BareEnumeration)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
