// Writing and reading the explode data of about 100 000 exploding entities (the host's grid of
// bodies, every tenth with a line, each entity on one of the six standard axes): the stream alone in
// memory, and saved into and loaded from the drawing's embedded file. Reading includes what every
// read does afterwards, finding all entities in the drawing again by element ID. The host's bare
// enumeration of the same drawing gives the ratio.
#include "HostFixtures.h"
#include "platform/framework/TestResponder.h"
#include "splinta/model/CurrentVariation.h"
#include "splinta/model/SetOfVariants.h"
#include "splinta/persistence/KeywordStream.h"
#include "splinta/persistence/storage/ExplodeDataStorage.h"
#include "splinta/plugin/ElementId.h"
#include "splinta/plugin/HostOps.h"
#include "support/TempFolder.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <vector>

namespace {

// The working files land in a scratch folder, the current directory while the scene lives.
struct Scene {
    support::ScratchFolder folder{"splinta-bench"};
    benchhost::AssemblyHost assembly{benchhost::kBodies, folder.Path().string()};
    fw::TestResponder responder;
    CSetOfVariants variants;
    std::vector<uint8_t> stream;

    Scene()
    {
        support::InProcessModule::RegisterApplication();
        variants.ResetVariations();
        benchhost::SpreadOverStandardAxes(
            variants[0].m_axes, assembly.Drawing(),
            [](CExplodingEntity& entity, int slot) { entity.m_percentage = 10.0 + slot % 90; });
        FileStream_t memory(stream);
        variants.Write(memory);
    }
    ~Scene() { assembly.host.CloseDrawing(); } // takes back its working files before the folder goes
};

Scene& TheScene()
{
    return benchhost::Shared<Scene>();
}

void WriteStream(benchmark::State& state)
{
    Scene& scene = TheScene();
    std::vector<uint8_t> bytes;
    for (auto _ : state) {
        bytes.clear();
        FileStream_t memory(bytes);
        scene.variants.Write(memory);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes.size());
}

void ReadStream(benchmark::State& state)
{
    Scene& scene = TheScene();
    CSetOfVariants read;
    int found = 0;
    for (auto _ : state) {
        read.ResetVariations();
        FileStream_t memory(scene.stream);
        if (!read.Read(memory))
            state.SkipWithError("the stream did not read");
    }
    for (const CExplodeAxis& axis : read[0].m_axes)
        for (const CExplodingEntity& entity : axis.m_entities)
            found += entity.m_handle != 0;
    state.counters["found"] = found;
}

void SaveIntoDrawing(benchmark::State& state)
{
    Scene& scene = TheScene();
    CZorvEmbeddedFile file(kExplodeDataFileName);
    for (auto _ : state)
        if (!SaveExplodeData(file, scene.variants))
            state.SkipWithError("the save failed");
}

void LoadFromDrawing(benchmark::State& state)
{
    Scene& scene = TheScene();
    CZorvEmbeddedFile file(kExplodeDataFileName);
    if (!SaveExplodeData(file, scene.variants))
        state.SkipWithError("the save failed");
    CSetOfVariants loaded;
    CCurrentVariation current(loaded);
    for (auto _ : state)
        if (!LoadExplodeData(file, current))
            state.SkipWithError("the load failed");
    int entities = 0;
    for (const CExplodeAxis& axis : loaded[0].m_axes)
        entities += axis.m_entities.GetSize();
    state.counters["entities"] = entities;
}

void BareEnumeration(benchmark::State& state)
{
    TheScene();
    benchhost::BareEnumeration(state);
}

} // namespace

BENCHMARK(WriteStream)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadStream)->Unit(benchmark::kMillisecond);
BENCHMARK(SaveIntoDrawing)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadFromDrawing)->Unit(benchmark::kMillisecond);
BENCHMARK(BareEnumeration)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
