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
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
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

// Runs f in a child process and returns what it returns (-1 when the child fails). A child forked
// from a small process starts small, so its peak is its own work's.
template <class F> long InChild(F f)
{
    int channel[2];
    if (::pipe(channel) != 0)
        return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        const long result = f();
        const bool sent = ::write(channel[1], &result, sizeof result) == sizeof result;
        ::_exit(sent ? 0 : 1);
    }
    ::close(channel[1]);
    long result = -1;
    if (child < 0 || ::read(channel[0], &result, sizeof result) != sizeof result)
        result = -1;
    ::close(channel[0]);
    int status = 0;
    if (child > 0)
        ::waitpid(child, &status, 0);
    return result;
}

// The drawing of the benches, written to path.
struct Files {
    Files(const support::ScratchFolder& folder, const std::string& path)
    {
        ostrana::Host host(folder.Path().string());
        host.AdoptDrawing(ostrana::SampleAssembly::Grid(kEntities));
        // Explode data of the size the grid's entities would have (88 bytes an entity and more).
        host.GetDrawing().AddEmbeddedFile("$$Splinta$$.splx", std::vector<uint8_t>(kEntities * 100, 0x5A));
        std::string error;
        written = host.SaveDrawing(path, &error) == ostrana::SaveResult::Written;
    }
    bool written = false;
};

void BM_OpenSaveCycles(benchmark::State& state)
{
    support::ScratchFolder folder{"splinta-bench-reliability"};
    const std::string path = (folder.Path() / "grid.prt").string();
    if (!Files(folder, path).written) {
        state.SkipWithError("cannot write the drawing");
        return;
    }
    long second = 0;
    long last = 0;
    for (auto _ : state) {
        ostrana::Host host(folder.Path().string());
        for (int cycle = 1; cycle <= kCycles; ++cycle) {
            std::string error;
            if (!host.OpenDrawing(path, &error) ||
                host.SaveDrawing(path, &error) != ostrana::SaveResult::Written) {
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
    support::ScratchFolder folder{"splinta-bench-reliability"};
    const std::string path = (folder.Path() / "grid.prt").string();
    // Made in a child, so that this process stays small for the child that reads.
    if (InChild([&]() -> long { return Files(folder, path).written ? 0 : -1; }) != 0) {
        state.SkipWithError("cannot write the drawing");
        return;
    }
    const double fileKb = std::filesystem::file_size(path) / 1024.0;
    double ratio = 0;
    for (auto _ : state) {
        const long grown = InChild([&]() -> long {
            const long before = StatusKb("VmRSS:");
            std::string error;
            auto drawing = ostrana::DrawingFile::Load(path, &error);
            return drawing ? StatusKb("VmHWM:") - before : -1;
        });
        if (grown < 0) {
            state.SkipWithError("the drawing did not read");
            return;
        }
        ratio = grown / fileKb;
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
