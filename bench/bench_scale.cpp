// The scale table: the host's grid at 1k, 10k, 100k, 300k and 1M bodies with the module's dialog on
// it (every body on the first axis), each action done once as a user does it: opening the saved
// drawing with the dialog on it, saving it, adding every body to the axis, a step of a playing run,
// "Create work view" and "Save current state as" at the first step of a run, and the peak resident
// memory of the whole scene. One scene at a time, each size measured once per program run (a
// million bodies takes minutes, not the repetitions of the other benches).
#include "BenchTable.h"
#include "DialogScene.h"
#include "OffscreenBench.h"
#include "platform/framework/TestResponder.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <malloc.h>
#include <map>
#include <string>

namespace {

using benchdialog::Click;
using benchdialog::Dialog;
using benchdialog::Scene;

struct Figures {
    double open = 0, save = 0, add = 0, step = 0, workView = 0, saveState = 0, peakMiB = 0;
    std::string failed;
};

long StatusKb(const char* field)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field, 0) == 0)
            return std::stol(line.substr(std::string(field).size()));
    return -1;
}

template <class F> double Seconds(F f)
{
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

Figures Measure(long bodies)
{
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5"; // the peak counts from here
    Figures f;
    Scene scene(bodies);
    if (!Dialog()) {
        f.failed = "the dialog did not open";
        return f;
    }
    std::string error;
    f.open = Seconds([&] {
        scene.CloseDialog();
        if (!scene.Host().OpenDrawing(scene.Saved(), &error) || !scene.OpenDialog())
            f.failed = "open: " + error;
    });
    const std::string copy = (std::filesystem::current_path() / "copy.prt").string();
    f.save = Seconds([&] {
        if (scene.Host().SaveDrawing(copy, &error) != ostrana::SaveResult::Written)
            f.failed = "save: " + error;
    });
    Dialog()->Variation().Axes()[0].m_entities.RemoveAll();
    Dialog()->RefreshGridsAfterRun();
    f.add = Seconds([&] { scene.AddBodies(); });
    // A step: a run stopped at step 41 against one stopped at step 1 (what starting and stopping
    // costs varies more than ten steps at the large sizes).
    auto run = [&](int steps) {
        return Seconds([&] {
            scene.Script().AtStep(steps, [] { Click(IDC_STOP); });
            Click(IDC_PLAY);
        });
    };
    const double one = run(1);
    f.step = (run(41) - one) / 40;
    f.workView = Seconds([&] {
        scene.Script().AtStep(1, [] { Click(IDC_WORK_VIEW); });
        Click(IDC_PLAY);
    });
    scene.Host().Journal().Clear();
    fw::TestResponder::Current()->QueueSaveFileAnswer(
        (std::filesystem::current_path() / "state.prt").string());
    f.saveState = Seconds([&] {
        scene.Script().AtStep(1, [] { Click(IDC_SAVE_STATE); });
        Click(IDC_PLAY);
    });
    if (!std::filesystem::exists(std::filesystem::current_path() / "state.prt"))
        f.failed = "save current state as: no part file";
    f.peakMiB = StatusKb("VmHWM:") / 1024.0;
    scene.CloseDialog();
    return f;
}

// Each size once per program run, whatever order its rows come in.
const Figures& At(long bodies)
{
    static std::map<long, Figures> figures;
    auto it = figures.find(bodies);
    if (it == figures.end())
        it = figures.emplace(bodies, Measure(bodies)).first;
    return it->second;
}

template <double Figures::*field> void Row(benchmark::State& state, const char* what, const char* unit)
{
    const Figures* f = nullptr;
    for (auto _ : state)
        f = &At(state.range(0));
    if (!f->failed.empty()) {
        state.SkipWithError(f->failed.c_str());
        return;
    }
    state.counters[unit] = f->*field;
    benchtable::Describe(state,
                         benchtable::Row(std::string("at scale: ") + what, state.range(0)).Figure(unit));
}

void Open(benchmark::State& s)
{
    Row<&Figures::open>(s, "open the drawing with the dialog", "s");
}
void Save(benchmark::State& s)
{
    Row<&Figures::save>(s, "save the drawing", "s");
}
void Add(benchmark::State& s)
{
    Row<&Figures::add>(s, "add every body to an axis", "s");
}
void Step(benchmark::State& s)
{
    Row<&Figures::step>(s, "animation step", "s");
}
void WorkView(benchmark::State& s)
{
    Row<&Figures::workView>(s, "create work view", "s");
}
void SaveState(benchmark::State& s)
{
    Row<&Figures::saveState>(s, "save current state as", "s");
}
void Peak(benchmark::State& s)
{
    Row<&Figures::peakMiB>(s, "peak resident memory", "MiB");
}

void Sizes(benchmark::internal::Benchmark* b)
{
    b->Arg(1000)->Arg(10000)->Arg(100000)->Arg(300000)->Arg(1000000);
    b->Iterations(1)->Repetitions(1)->Unit(benchmark::kSecond);
}

BENCHMARK(Open)->Apply(Sizes);
BENCHMARK(Save)->Apply(Sizes);
BENCHMARK(Add)->Apply(Sizes);
BENCHMARK(Step)->Apply(Sizes);
BENCHMARK(WorkView)->Apply(Sizes);
BENCHMARK(SaveState)->Apply(Sizes);
BENCHMARK(Peak)->Apply(Sizes);

} // namespace

int main(int argc, char** argv)
{
    return benchhost::RunOffscreenBenchmarks<QApplication>(argc, argv, [] {});
}
