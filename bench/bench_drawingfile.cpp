// The host's drawing file at scale. At 100 000 bodies (the host's grid with the module's explode
// data in its embedded file, 100 bytes a body): a save against a raw write of the same bytes (open,
// write, sync, close and rename with plain system calls) and an open against a raw read of them
// into memory. At 1 000 000 bodies: a save and a reopen in this 32-bit process, each in a child of
// its own, with its peak resident memory above the drawing's own, as a multiple of the file's size.
#include "BenchTable.h"
#include "host/core/DrawingFile.h"
#include "host/core/SampleAssembly.h"
#include "support/TempFolder.h"

#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Two groups of benchmarks run here. The first four share one lazily built Scene, which holds a
// drawing, its serialised bytes and its saved file; the raw read and write set the times that
// opening and saving are compared with. The last two fork a child for each measurement through
// InChild, which brings three doubles back over a pipe, so the parent never holds the large
// drawing. Memory figures travel in KiB and become MiB or a ratio only when reported.
constexpr size_t kBodies = 100000;
constexpr size_t kMillion = 1000000;

std::unique_ptr<ostrana::Drawing> Drawing(size_t bodies)
{
    auto d = ostrana::SampleAssembly::Grid(bodies);
    // The embedded file grows with the grid: 100000 bodies give 10000000 bytes, a million give ten
    // times that.
    d->AddEmbeddedFile("$$Splinta$$.splx", std::vector<uint8_t>(bodies * 100, 0x5A));
    return d;
}

// Member order matters: path is initialised from folder, so folder must come first, and the
// constructor body runs once both are ready.
struct Scene {
    Scene()
    {
        drawing = Drawing(kBodies);
        bytes = ostrana::DrawingFile::ToBytes(*drawing);
        std::string error;
        // The result is kept rather than acted on, since a constructor has no benchmark state to
        // report to; BM_Open checks it before loading.
        written = ostrana::DrawingFile::Save(path, *drawing, &error) == ostrana::SaveResult::Written;
    }
    support::TempFolder folder{"splinta-bench-drawingfile"};
    std::string path = (folder.Path() / "grid.prt").string();
    std::unique_ptr<ostrana::Drawing> drawing;
    std::string bytes;
    bool written = false;
};

Scene& Shared()
{
    // Built on the first call. The callers fetch it before their timing loop, so the building is
    // never timed.
    static Scene scene;
    return scene;
}

bool RawWrite(const std::string& path, const std::string& bytes)
{
    const std::string temporary = path + ".raw";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    bool ok = true;
    // A write may take fewer bytes than offered, so the loop goes on from what was accepted, at
    // most 1 MiB at a time. With full writes, 2.5 MiB goes out as 1, 1 and 0.5 MiB. A result of
    // zero or less ends the loop.
    for (size_t at = 0; ok && at < bytes.size();) {
        const ssize_t n =
            ::write(fd, bytes.data() + at, std::min<size_t>(bytes.size() - at, size_t{1} << 20));
        ok = n > 0;
        at += ok ? static_cast<size_t>(n) : 0;
    }
    // The call stands left of && so that sync and close both run even after a failed write.
    // Syncing before the rename means the final name is only given to bytes already flushed.
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    return ok && ::rename(temporary.c_str(), path.c_str()) == 0;
}

std::string RawRead(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY);
    struct stat st;
    if (fd < 0 || ::fstat(fd, &st) != 0)
        return {};
    std::string bytes(static_cast<size_t>(st.st_size), '\0');
    size_t at = 0;
    // A read may return less than asked; end of file or an error stops the loop, and the resize
    // below cuts off the unread zero filling.
    while (at < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + at, bytes.size() - at);
        if (n <= 0)
            break;
        at += static_cast<size_t>(n);
    }
    ::close(fd);
    bytes.resize(at);
    return bytes;
}

void BM_RawWrite(benchmark::State& state)
{
    Scene& s = Shared();
    // The copy has its own name, so the file that the read and open benchmarks use stays
    // untouched.
    const std::string path = s.path + ".copy";
    for (auto _ : state)
        if (!RawWrite(path, s.bytes))
            state.SkipWithError("cannot write");
    state.counters["MiB"] = s.bytes.size() / 1048576.0;
    benchtable::Describe(state, benchtable::Row("raw write of a drawing's bytes", kBodies));
}
// Wall time is used because waiting for the disk is part of the cost, and CPU time would leave it
// out.
BENCHMARK(BM_RawWrite)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Save(benchmark::State& state)
{
    Scene& s = Shared();
    const std::string path = s.path + ".copy";
    for (auto _ : state) {
        std::string error;
        if (ostrana::DrawingFile::Save(path, *s.drawing, &error) != ostrana::SaveResult::Written)
            state.SkipWithError(error.c_str());
    }
    // Checked after the loop, so the comparison costs no measured time.
    if (RawRead(path) != s.bytes)
        state.SkipWithError("the saved file is not the drawing's bytes");
    benchtable::Describe(state,
                         benchtable::Row("save a drawing", kBodies).Reference("BM_RawWrite").AtMost(3));
}
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RawRead(benchmark::State& state)
{
    Scene& s = Shared();
    for (auto _ : state)
        benchmark::DoNotOptimize(RawRead(s.path).size());
    benchtable::Describe(state, benchtable::Row("raw read of a drawing's bytes", kBodies));
}
BENCHMARK(BM_RawRead)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Open(benchmark::State& state)
{
    Scene& s = Shared();
    if (!s.written) {
        state.SkipWithError("cannot write the drawing");
        return;
    }
    // Declared outside the loop so that the drawing can be freed while the timer is paused; each
    // load then assigns to an empty pointer.
    std::unique_ptr<ostrana::Drawing> d;
    for (auto _ : state) {
        std::string error;
        d = ostrana::DrawingFile::Load(s.path, &error);
        if (!d) {
            state.SkipWithError(error.c_str());
            return;
        }
        state.PauseTiming();
        d.reset(); // the drawing goes outside the timing
        state.ResumeTiming();
    }
    // The timed drawings are gone by now, so one more is loaded to check that it serialises to the
    // same bytes.
    d = ostrana::DrawingFile::Load(s.path, nullptr);
    if (!d || ostrana::DrawingFile::ToBytes(*d) != s.bytes)
        state.SkipWithError("the drawing read is not the drawing written");
    benchtable::Describe(state, benchtable::Row("open a drawing", kBodies).Reference("BM_RawRead").AtMost(4));
}
BENCHMARK(BM_Open)->Unit(benchmark::kMillisecond)->UseRealTime();

// ---- a million bodies ----------------------------------------------------------------------------

long StatusKb(const char* field)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field, 0) == 0)
            return std::stol(line.substr(std::string(field).size()));
    return -1;
}

// Peak resident memory counts from here on.
void ResetPeak()
{
    // Writing 5 makes the kernel set VmHWM back to the current resident size. The temporary stream
    // closes, and so flushes, at the end of this statement.
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Runs f in a child and hands back the figures it gives (none when it fails).
template <size_t N, class F> std::optional<std::array<double, N>> InChild(F f)
{
    int channel[2];
    if (::pipe(channel) != 0)
        return std::nullopt;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        std::optional<std::array<double, N>> figures = f();
        // Three doubles are 24 bytes, few enough for a pipe to take in one piece. The child leaves
        // by _exit, so it runs no static destructors and cannot remove the temporary folder of a
        // Scene inherited from the parent.
        const bool sent = figures && ::write(channel[1], figures->data(), sizeof *figures) == sizeof *figures;
        ::_exit(sent ? 0 : 1);
    }
    ::close(channel[1]);
    std::array<double, N> figures{};
    // The parent has closed its own write end, so a child that dies without sending ends this read
    // with 0 bytes instead of blocking it.
    const bool got = child > 0 && ::read(channel[0], figures.data(), sizeof figures) == sizeof figures;
    ::close(channel[0]);
    int status = 0;
    // Reaps the child; success is judged by the figures received, not by its exit status.
    if (child > 0)
        ::waitpid(child, &status, 0);
    return got ? std::optional(figures) : std::nullopt;
}

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// In a child: a million bodies saved to path. Seconds, peak above the drawing (KiB), file (KiB).
std::optional<std::array<double, 3>> SaveMillion(const std::string& path)
{
    return InChild<3>([&]() -> std::optional<std::array<double, 3>> {
        auto d = Drawing(kMillion);
        // Taken once the drawing exists, so only what the save adds is counted: 400000 KiB before
        // and a peak of 520000 give 120000.
        const long before = StatusKb("VmRSS:");
        ResetPeak();
        const auto start = std::chrono::steady_clock::now();
        std::string error;
        if (ostrana::DrawingFile::Save(path, *d, &error) != ostrana::SaveResult::Written) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return std::nullopt;
        }
        const double seconds = Seconds(start);
        return std::array<double, 3>{seconds, double(StatusKb("VmHWM:") - before),
                                     std::filesystem::file_size(path) / 1024.0};
    });
}

// In a fresh child: the file opened. Seconds, peak above the drawing (KiB), the drawing (KiB).
std::optional<std::array<double, 3>> OpenMillion(const std::string& path)
{
    return InChild<3>([&]() -> std::optional<std::array<double, 3>> {
        const long before = StatusKb("VmRSS:");
        ResetPeak();
        const auto start = std::chrono::steady_clock::now();
        std::string error;
        auto d = ostrana::DrawingFile::Load(path, &error);
        // A drawing that loads but holds too few bodies also counts as a failure.
        if (!d || d->Count() < kMillion) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return std::nullopt;
        }
        const double seconds = Seconds(start);
        // Read while the drawing is still alive. With 10000 KiB before, 410000 after and a peak of
        // 500000, the drawing takes 400000 and loading needed 90000 more for a time.
        const long after = StatusKb("VmRSS:");
        return std::array<double, 3>{seconds, double(StatusKb("VmHWM:") - after), double(after - before)};
    });
}

void BM_MillionSave(benchmark::State& state)
{
    support::TempFolder folder{"splinta-bench-drawingfile"};
    std::optional<std::array<double, 3>> figures;
    for (auto _ : state)
        figures = SaveMillion(folder.File("million.prt"));
    if (!figures) {
        state.SkipWithError("a million bodies were not saved");
        return;
    }
    // The benchmark's own time also covers the fork and building the grid; this counter holds the
    // save alone.
    state.counters["seconds"] = (*figures)[0];
    state.counters["file (MiB)"] = (*figures)[2] / 1024;
    // Both values are in KiB, so the units cancel: 120000 over a file of 100000 gives 1.2. Figure
    // below names this counter, so the two spellings must agree.
    state.counters["peak over the drawing / file"] = (*figures)[1] / (*figures)[2];
    benchtable::Describe(state,
                         benchtable::Row("save: peak memory above the drawing's own / file size", kMillion)
                             .Figure("peak over the drawing / file")
                             .AtMost(1.5));
}
BENCHMARK(BM_MillionSave)->Iterations(1)->Unit(benchmark::kSecond);

void BM_MillionOpen(benchmark::State& state)
{
    support::TempFolder folder{"splinta-bench-drawingfile"};
    const std::string path = folder.File("million.prt");
    // The file is made here, before the loop, so this benchmark does not depend on BM_MillionSave
    // having run.
    const std::optional<std::array<double, 3>> saved = SaveMillion(path);
    std::optional<std::array<double, 3>> figures;
    for (auto _ : state)
        figures = saved ? OpenMillion(path) : std::nullopt;
    // The 0 is never divided by: without a saved file figures stays empty, and the check below
    // returns first.
    const double file = saved ? (*saved)[2] : 0;
    if (!figures) {
        state.SkipWithError("a million bodies were not reopened");
        return;
    }
    state.counters["seconds"] = (*figures)[0];
    state.counters["drawing (MiB)"] = (*figures)[2] / 1024;
    state.counters["peak over the drawing / file"] = (*figures)[1] / file;
    benchtable::Describe(state,
                         benchtable::Row("open: peak memory above the drawing's own / file size", kMillion)
                             .Figure("peak over the drawing / file")
                             .AtMost(1.5));
}
BENCHMARK(BM_MillionOpen)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

// Defines main, so it must stand outside the unnamed namespace.
BENCHMARK_MAIN();
