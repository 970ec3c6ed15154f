// Writing and reading the explode data of about 100 000 exploding entities (the host's grid of
// bodies, every tenth with a line, each entity on one of the six standard axes): the stream alone in
// memory, and saved into and loaded from the drawing's embedded file. Reading includes what every
// read does afterwards, finding all entities in the drawing again by element ID, except in the
// parse alone. The references: the same bytes written and read with plain system calls.
#include "BenchTable.h"
#include "HostFixtures.h"
#include "platform/framework/TestResponder.h"
#include "splinta/model/CurrentVariation.h"
#include "splinta/model/SetOfVariants.h"
#include "splinta/persistence/KeywordStream.h"
#include "splinta/persistence/storage/ExplodeDataStorage.h"
#include "splinta/plugin/ElementId.h"
#include "splinta/plugin/Entry.h"
#include "splinta/plugin/HostOps.h"
#include "support/TempFolder.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The working files land in a scratch folder, the current directory while the scene lives.
struct Scene {
    support::ScratchFolder folder{"splinta-bench"};
    benchhost::AssemblyHost assembly{benchhost::kBodies, folder.Path().string()};
    fw::TestResponder responder;
    CSetOfVariants variants;
    std::vector<uint8_t> stream;
    long entities = 0; // exploding entities in the stream

    Scene()
    {
        support::InProcessModule::RegisterApplication();
        variants.ResetVariations();
        benchhost::SpreadOverStandardAxes(variants[0].m_axes, assembly.Drawing(),
                                          [this](CExplodingEntity& entity, int slot) {
                                              entity.m_percentage = 10.0 + slot % 90;
                                              ++entities;
                                          });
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
    benchtable::Describe(state, benchtable::Row("write the stream in memory", scene.entities));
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
    benchtable::Describe(state,
                         benchtable::Row("read the stream from memory, with reconnection", scene.entities));
}

void SaveIntoDrawing(benchmark::State& state)
{
    Scene& scene = TheScene();
    CZorvEmbeddedFile file(kExplodeDataFileName);
    for (auto _ : state)
        if (!SaveExplodeData(file, scene.variants))
            state.SkipWithError("the save failed");
    benchtable::Describe(
        state, benchtable::Row("save into the drawing", scene.entities).Reference("RawWrite").AtMost(3));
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
    benchtable::Describe(
        state,
        benchtable::Row("load from the drawing, with reconnection", scene.entities).Reference("RawRead"));
}

// Parsing alone: the same stream read from memory while the module is connected to a host whose
// drawing holds none of its entities, so that finding them again is one enumeration of an empty
// drawing (and dropping what was not found, which stays in the figure).
void ParseStream(benchmark::State& state)
{
    Scene& scene = TheScene();
    ostrana::Host empty(scene.folder.Path().string());
    empty.ConnectEntry(&SplintaEntry);
    CSetOfVariants read;
    for (auto _ : state) {
        read.ResetVariations();
        FileStream_t memory(scene.stream);
        if (!read.Read(memory))
            state.SkipWithError("the stream did not read");
    }
    scene.assembly.module->Connection().Connect(); // back to the drawing of the scene
    state.counters["bytes"] = static_cast<double>(scene.stream.size());
    benchtable::Describe(state,
                         benchtable::Row("parse the stream", scene.entities).Reference("RawRead").AtMost(3));
}

// The references: the same bytes written to and read from a file of the working folder with plain
// system calls; the write as the save writes, to a file beside that is synced and renamed over.
constexpr const char* kRawFile = "raw-stream.bin";
constexpr const char* kRawFresh = "raw-stream.bin.new";

void RawWrite(benchmark::State& state)
{
    Scene& scene = TheScene();
    for (auto _ : state) {
        const int fd = ::open(kRawFresh, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const auto size = static_cast<ssize_t>(scene.stream.size());
        if (fd < 0 || ::write(fd, scene.stream.data(), scene.stream.size()) != size || ::fsync(fd) != 0)
            state.SkipWithError("the raw write failed");
        if (::close(fd) != 0 || ::rename(kRawFresh, kRawFile) != 0)
            state.SkipWithError("the raw write failed");
    }
    state.counters["bytes"] = static_cast<double>(scene.stream.size());
    benchtable::Describe(state, benchtable::Row("raw write of the same bytes", scene.entities));
}

void RawRead(benchmark::State& state)
{
    Scene& scene = TheScene();
    {
        const int fd = ::open(kRawFile, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || ::write(fd, scene.stream.data(), scene.stream.size()) < 0)
            state.SkipWithError("the raw write failed");
        ::close(fd);
    }
    std::vector<uint8_t> bytes;
    for (auto _ : state) {
        const int fd = ::open(kRawFile, O_RDONLY);
        struct stat info {};
        if (fd < 0 || ::fstat(fd, &info) != 0)
            state.SkipWithError("the raw read failed");
        bytes.resize(static_cast<size_t>(info.st_size));
        if (::read(fd, bytes.data(), bytes.size()) != info.st_size)
            state.SkipWithError("the raw read failed");
        ::close(fd);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes.size());
    benchtable::Describe(state, benchtable::Row("raw read of the same bytes", scene.entities));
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
BENCHMARK(ParseStream)->Unit(benchmark::kMillisecond);
BENCHMARK(RawWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(RawRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BareEnumeration)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
