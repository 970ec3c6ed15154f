// Writing and reading the explode data of about 100 000 exploding entities (the host's grid of
// bodies, every tenth with a line, each entity on one of the six standard axes): the stream alone in
// memory, and saved into and loaded from the drawing's embedded file. Reading includes what every
// read does afterwards, finding all entities in the drawing again by element ID. The host's bare
// enumeration of the same drawing gives the ratio.
#include "host/core/Host.h"
#include "host/core/SampleAssembly.h"
#include "platform/framework/TestResponder.h"
#include "splinta/model/CurrentVariation.h"
#include "splinta/model/SetOfVariants.h"
#include "splinta/persistence/KeywordStream.h"
#include "splinta/persistence/storage/ExplodeDataStorage.h"
#include "splinta/plugin/ElementId.h"
#include "splinta/plugin/Entry.h"
#include "splinta/plugin/HostGate.h"
#include "splinta/plugin/HostOps.h"
#include "splinta/plugin/ModuleName.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr size_t kBodies = 90910; // plus one line per ten bodies: 100 001 entities

// The working files land in a scratch folder, the current directory while the scene lives.
std::string ScratchFolder()
{
    char pattern[] = "/tmp/splinta-bench-XXXXXX";
    const char* made = mkdtemp(pattern);
    const std::string folder = made != nullptr ? made : "/tmp";
    std::filesystem::current_path(folder);
    return folder;
}

struct Scene {
    std::string folder = ScratchFolder();
    ostrana::Host host{folder};
    fw::TestResponder responder;
    CSetOfVariants variants;
    std::vector<uint8_t> stream;

    Scene()
    {
        host.AdoptDrawing(ostrana::SampleAssembly::Grid(kBodies));
        host.ConnectEntry(&SplintaEntry);
        AppDataId = static_cast<uint16_t>(RegisterAppId(ModuleName) & 0xFFFFu);
        variants.ResetVariations();
        int slot = 0;
        for (uint32_t handle : host.GetDrawing().Handles()) {
            CExplodingEntity entity;
            entity.SetElementId(static_cast<int32_t>(GetOrCreateElementId(handle)));
            entity.m_percentage = 10.0 + slot % 90;
            variants[0].m_axes[slot++ % kStandardAxisCount].m_entities.Add(entity);
        }
        FileStream_t memory(stream);
        variants.Write(memory);
    }
    ~Scene()
    {
        std::error_code ignored;
        std::filesystem::current_path("/", ignored);
        host.CloseDrawing();
        std::filesystem::remove_all(folder, ignored);
    }
};

Scene& TheScene()
{
    static std::unique_ptr<Scene> scene = std::make_unique<Scene>();
    return *scene;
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

BENCHMARK(WriteStream)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadStream)->Unit(benchmark::kMillisecond);
BENCHMARK(SaveIntoDrawing)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadFromDrawing)->Unit(benchmark::kMillisecond);
BENCHMARK(BareEnumeration)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
