// Memory of the host's drawing files at scale: a drawing of 100 000 entities (the host's grid of
// bodies with explode data for every one of them in its embedded file) opened and saved 20 times
// in one process, resident memory measured after every cycle; and the peak resident memory of
// reading one drawing file, as a multiple of the file's size.
#include "BenchTable.h"
#include "host/core/DrawingFile.h"
#include "host/core/Host.h"
#include "host/core/SampleAssembly.h"
#include "support/TempFolder.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

constexpr size_t kEntities = 100000;
constexpr int kCycles = 20;

// Resident and peak resident memory of this process in KiB.
long StatusKb(const char* field)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field, 0) == 0)
            return std::stol(line.substr(std::string(field).size()));
    return -1;
}

// Makes the peak resident memory start again from the present (Linux: clear_refs 5).
bool ResetPeak()
{
    std::ofstream out("/proc/self/clear_refs");
    out << "5";
    return static_cast<bool>(out.flush());
}

struct Files {
    support::ScratchFolder folder{"splinta-bench-reliability"};
    std::string path = (folder.Path() / "grid.prt").string();
    Files()
    {
        ostrana::Host host(folder.Path().string());
        host.AdoptDrawing(ostrana::SampleAssembly::Grid(kEntities));
        // Explode data of the size the grid's entities would have (88 bytes an entity and more).
        host.GetDrawing().AddEmbeddedFile("$$Splinta$$.splx", std::vector<uint8_t>(kEntities * 100, 0x5A));
        std::string error;
        if (host.SaveDrawing(path, &error) != ostrana::SaveResult::Written)
            std::fprintf(stderr, "cannot write the drawing: %s\n", error.c_str());
    }
};

void BM_OpenSaveCycles(benchmark::State& state)
{
    Files files;
    long second = 0;
    long last = 0;
    for (auto _ : state) {
        ostrana::Host host(files.folder.Path().string());
        for (int cycle = 1; cycle <= kCycles; ++cycle) {
            std::string error;
            if (!host.OpenDrawing(files.path, &error) ||
                host.SaveDrawing(files.path, &error) != ostrana::SaveResult::Written) {
                state.SkipWithError(error.c_str());
                return;
            }
            const long rss = StatusKb("VmRSS:");
            if (cycle == 2)
                second = rss;
            last = rss;
        }
    }
    state.counters["rss after cycle 2 (MiB)"] = second / 1024.0;
    state.counters["rss after cycle 20 (MiB)"] = last / 1024.0;
    state.counters["growth after cycle 2 (MiB)"] = (last - second) / 1024.0;
    benchtable::Describe(
        state, benchtable::Row("open and save 20 times: resident growth after cycle 2 (MiB)", kEntities)
                   .Figure("growth after cycle 2 (MiB)")
                   .AtMost(8));
}
BENCHMARK(BM_OpenSaveCycles)->Iterations(1)->Unit(benchmark::kSecond);

void BM_ReadPeakMemory(benchmark::State& state)
{
    Files files;
    const double fileKb = std::filesystem::file_size(files.path) / 1024.0;
    double ratio = 0;
    for (auto _ : state) {
        const long before = StatusKb("VmRSS:");
        if (!ResetPeak()) {
            state.SkipWithError("no /proc/self/clear_refs");
            return;
        }
        std::string error;
        auto drawing = ostrana::DrawingFile::Load(files.path, &error);
        if (!drawing) {
            state.SkipWithError(error.c_str());
            return;
        }
        ratio = (StatusKb("VmHWM:") - before) / fileKb;
    }
    state.counters["file (MiB)"] = fileKb / 1024.0;
    state.counters["peak / file size"] = ratio;
    benchtable::Describe(state, benchtable::Row("read a drawing file: peak memory / file size", kEntities)
                                    .Figure("peak / file size")
                                    .AtMost(3));
}
BENCHMARK(BM_ReadPeakMemory)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

BENCHMARK_MAIN();
