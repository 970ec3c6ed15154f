// The user's actions of the "Exploded View" dialog on the host's grid of n bodies (1k, 10k, 100k), every
// body on the first standard axis, driven as a user drives them: the dialog runs offscreen against the
// real host core, buttons are clicked by control id, selections and loop steps come from a script.
// Against each, "apply a state" at the same n: every entity moved once through ReplaceEntity, inside one
// host interaction, as the module's own moves are.
//
// One scene per n, each with its own host, drawing and working folder; the module is connected to one
// at a time, so a switch hands it to the other host and opens the dialog there afresh (outside the
// timing).
#include "BenchTable.h"
#include "DialogScene.h"
#include "OffscreenBench.h"
#include "host/core/Host.h"
#include "host/core/SampleAssembly.h"
#include "host/core/ScriptedInteraction.h"
#include "platform/framework/TestResponder.h"
#include "splinta/engine/ApplyExplosion.h"
#include "splinta/engine/ExplodeAnimation.h"
#include "splinta/model/SetOfVariants.h"
#include "splinta/plugin/Entry.h"
#include "splinta/plugin/HostOps.h"
#include "splinta/plugin/MainDialog.h"
#include "splinta/ui/DlgExplodeData.h"
#include "support/TempFolder.h"

#include <QAbstractButton>
#include <QApplication>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kSliderPercent = 50;

using benchdialog::Click;
using benchdialog::Dialog;
using benchdialog::Scene;

std::map<long, std::unique_ptr<Scene>>& Scenes()
{
    static std::map<long, std::unique_ptr<Scene>> scenes;
    return scenes;
}
Scene* g_active = nullptr;

Scene& SceneFor(long bodies)
{
    std::unique_ptr<Scene>& scene = Scenes()[bodies];
    if (g_active != nullptr && g_active != scene.get())
        g_active->Leave();
    if (!scene) {
        scene = std::make_unique<Scene>(bodies);
    } else if (g_active != scene.get()) {
        scene->Enter();
    }
    g_active = scene.get();
    return *scene;
}

// The targets stand at 10k and 100k bodies (growth between the two); at 1k the figures show what a
// dialog action costs whatever the size.
void Describe(benchmark::State& state, const char* what, long bodies)
{
    benchtable::Row row(what, bodies);
    row.Reference("ApplyState/" + std::to_string(bodies));
    if (bodies >= 10000)
        row.AtMost(3);
    if (bodies >= 100000)
        row.GrowthAtMost(12);
    benchtable::Describe(state, row);
}

extern "C" uint32_t ApplyStateCallback(uint32_t)
{
    CSetOfAxes& axes = Dialog()->Variation().Axes();
    std::vector<uint32_t> handles;
    for (CExplodeAxis& axis : axes)
        PrepareAxis(axis, handles);
    ApplyExplosion(axes, kSliderPercent, MoveEntityAction, nullptr);
    return 0;
}

// The reference: every entity on the axes moved once through ReplaceEntity, in one interaction.
void ApplyState(benchmark::State& state)
{
    Scene& scene = SceneFor(state.range(0));
    for (auto _ : state) {
        RunInteractive(&ApplyStateCallback, 0);
        state.PauseTiming();
        scene.Host().Journal().Clear();
        state.ResumeTiming();
    }
    state.counters["entities"] = scene.Entities();
    benchtable::Describe(state, benchtable::Row("apply a state", state.range(0)));
}

// Command start on a drawing just opened again (fresh handles): the explode data are read, found
// in the drawing by element ID, checked, and the current axis highlighted.
void OpenOnReopenedDrawing(benchmark::State& state)
{
    Scene& scene = SceneFor(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        scene.CloseDialog();
        std::string error;
        if (!scene.Host().OpenDrawing(scene.Saved(), &error))
            state.SkipWithError(error.c_str());
        state.ResumeTiming();
        if (!scene.OpenDialog())
            state.SkipWithError("the dialog did not open");
    }
    state.counters["entities"] = scene.Entities();
    Describe(state, "open on a reopened drawing", state.range(0));
}

// All n bodies selected and added to the first axis, which held them before: they are taken off it
// first, outside the timing.
void AddEntitiesToAxis(benchmark::State& state)
{
    Scene& scene = SceneFor(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        Dialog()->Variation().Axes()[0].m_entities.RemoveAll();
        Dialog()->RefreshGridsAfterRun();
        state.ResumeTiming();
        scene.AddBodies();
    }
    state.counters["entities"] = scene.Entities();
    Describe(state, "add n entities to an axis", state.range(0));
}

// Play, and Stop pressed at the first step.
void StartAndStopRun(benchmark::State& state)
{
    Scene& scene = SceneFor(state.range(0));
    for (auto _ : state) {
        scene.Script().AtStep(1, [] { Click(IDC_STOP); });
        Click(IDC_PLAY);
    }
    state.counters["entities"] = scene.Entities();
    Describe(state, "start and stop a run", state.range(0));
}

// Play, and "Create work view" pressed at the first step: the drawing is moved, the view made, the
// drawing moved back.
void CreateWorkView(benchmark::State& state)
{
    Scene& scene = SceneFor(state.range(0));
    for (auto _ : state) {
        scene.Script().AtStep(1, [] { Click(IDC_WORK_VIEW); });
        Click(IDC_PLAY);
        state.PauseTiming();
        scene.Host().Journal().Clear();
        scene.Host().GetDrawing().CurrentLayout().views.clear();
        state.ResumeTiming();
    }
    state.counters["entities"] = scene.Entities();
    Describe(state, "create work view", state.range(0));
}

// Play, and "Save current state as..." pressed at the first step: the drawing is moved, written as a
// part file, and the moves undone.
void SaveCurrentStateAs(benchmark::State& state)
{
    Scene& scene = SceneFor(state.range(0));
    fw::TestResponder& responder = *fw::TestResponder::Current();
    const std::string part = (std::filesystem::current_path() / "state.prt").string();
    for (auto _ : state) {
        responder.QueueSaveFileAnswer(part);
        scene.Script().AtStep(1, [] { Click(IDC_SAVE_STATE); });
        Click(IDC_PLAY);
        state.PauseTiming();
        scene.Host().Journal().Clear();
        state.ResumeTiming();
    }
    if (!std::filesystem::exists(part))
        state.SkipWithError("no part file was written");
    state.counters["entities"] = scene.Entities();
    Describe(state, "save current state as", state.range(0));
}

// Close: the explode data stored in the drawing and the dialog gone. It opens again outside the
// timing.
void Close(benchmark::State& state)
{
    Scene& scene = SceneFor(state.range(0));
    for (auto _ : state) {
        GetSetOfVariants().SetModified();
        if (!Click(IDC_CLOSE) || Dialog() != nullptr)
            state.SkipWithError("the dialog did not close");
        state.PauseTiming();
        scene.OpenDialog();
        state.ResumeTiming();
    }
    state.counters["entities"] = scene.Entities();
    Describe(state, "close", state.range(0));
}

void Sizes(benchmark::internal::Benchmark* b)
{
    b->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
}

BENCHMARK(ApplyState)->Apply(Sizes);
BENCHMARK(OpenOnReopenedDrawing)->Apply(Sizes);
BENCHMARK(AddEntitiesToAxis)->Apply(Sizes);
BENCHMARK(StartAndStopRun)->Apply(Sizes);
BENCHMARK(CreateWorkView)->Apply(Sizes);
BENCHMARK(SaveCurrentStateAs)->Apply(Sizes);
BENCHMARK(Close)->Apply(Sizes);

} // namespace

int main(int argc, char** argv)
{
    return benchhost::RunOffscreenBenchmarks<QApplication>(argc, argv, [] {
        if (g_active != nullptr)
            g_active->Leave();
        Scenes().clear();
    });
}
