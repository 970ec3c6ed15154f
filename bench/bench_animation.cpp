// One animation step on 10 000 entities on 20 axes (30 % group children, 2 path axes), run as the
// host runs it: the step callback inside a real animation run in the host core's dynamic loop, every
// entity drawn through the gate. Against it, a bare loop that computes the same translations from
// flat arrays. Both times and their ratio are printed; before timing, the bare loop's translations
// are checked against what the host was asked to draw. The same step once more on a host that keeps
// its placement records transposed: there the run cannot prove its placing of path points equal to
// the host's, and the 1 000 entities on the two path axes have the host place a point at every step.
#include "BenchTable.h"
#include "host/core/Host.h"
#include "host/core/Mesh.h"
#include "host/core/ScriptedInteraction.h"
#include "splinta/engine/ExplodeAnimation.h"
#include "splinta/model/CurrentVariation.h"
#include "splinta/model/SetOfVariants.h"
#include "splinta/plugin/HostGate.h"
#include "splinta/plugin/HostOps.h"
#include "splinta/plugin/entities/EntityRecord.h"
#include "support/InProcessModule.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <vector>

namespace {

constexpr int kAxes = 20;
constexpr int kPerAxis = 500;
constexpr int kEntities = kAxes * kPerAxis;

class QuietDialog : public IAnimationDialog {
public:
    void UpdateControls() override {}
    void SetSliderPosition(int) override {}
    bool Confirm2dElements() override { return true; }
    void PostCommand(int) override {}
    void DeselectAxis() override {}
    void ShowVariationAfresh() override {}
    void RefreshGridsAfterRun() override {}
};

// The flat form of one entity for the bare loop, in the step's visiting order.
struct FlatEntity {
    int kind;
    double vx, vy, vz; // axis vector (direction or centre)
    double length;
    double rx, ry, rz; // reference point
    double tx, ty, tz; // target
    double percentage;
    bool dynamic;
    int path;   // index into the paths, kind "Polyline"
    int parent; // index of the parent in this array, -1 for none
};

struct FlatPath {
    std::vector<double> x, y, acc; // vertices in the plane and running lengths
    double ox = 0, oy = 0, oz = 0; // the plane's origin (placement translation)
};

struct Scene {
    ostrana::Host host;
    support::InProcessModule module{host};
    ostrana::ScriptedInteraction script;
    CSetOfVariants variants;
    std::unique_ptr<CCurrentVariation> current;
    QuietDialog dialog;
    std::unique_ptr<CExplodeAnimation> animation;
    std::vector<FlatEntity> flat;
    std::vector<FlatPath> paths;
    std::vector<uint32_t> handles; // in the flat order
};

Scene* g_scene = nullptr;

void Build(Scene& s)
{
    s.host.SetInteraction(&s.script);
    s.module.Connection().RunCommand();
    ostrana::Drawing& d = s.host.GetDrawing();
    s.variants.ResetVariations();
    CSetOfAxes& axes = s.variants[0].m_axes;
    axes.RemoveAll();
    const ostrana::MeshPtr box = ostrana::MakeBox(4, 4, 4);

    for (int a = 0; a < kAxes; ++a) {
        CExplodeAxis axis;
        axis.m_kind = (a == 5 || a == 15) ? KIND_POLYLINE : a % 3; // Axis, Point, Fixed
        axis.m_vector = {1.0 + a % 4, -0.5 * (a % 3), 0.25 * a};
        axis.m_length = 100.0 + 7 * a;
        if (axis.m_kind == KIND_POLYLINE) {
            std::vector<ostrana::PolyVertex> v;
            for (int i = 0; i < 8; ++i)
                v.push_back({0, 15.0 * i, (i % 3) * 9.0});
            FlatPath path;
            path.ox = a;
            path.oy = -a;
            path.oz = 2.0 * a;
            double acc = 0;
            for (int i = 0; i < 8; ++i) {
                if (i > 0)
                    acc += std::hypot(v[i].x - v[i - 1].x, v[i].y - v[i - 1].y);
                path.x.push_back(v[i].x);
                path.y.push_back(v[i].y);
                path.acc.push_back(acc);
            }
            axis.m_pathHandle = d.AddPolyline(v, ostrana::Mat4::Translation({path.ox, path.oy, path.oz}));
            s.paths.push_back(path);
        }
        for (int j = 0; j < kPerAxis; ++j) {
            const uint32_t h = d.AddBody(box, ostrana::Mat4::Translation({3.0 * j, 5.0 * a, 0.5 * (j % 7)}));
            _entity record{};
            ReadEntity(h, &record, nullptr, 0, nullptr);
            CExplodingEntity e;
            e.InitFromRecord(record);
            e.m_handle = h;
            e.m_percentage = 10 + (j * 37) % 91;
            e.m_dynamic = j % 11 != 0;
            e.m_targetPos = {j * 0.5, 100.0 + a, -3.0 * (j % 5)};
            axis.m_entities.Add(e);
        }
        // Blocks of ten: one group parent (first in even blocks, last in odd ones, so that some
        // children stand before their parent) with three children.
        for (int b = 0; b < kPerAxis / 10; ++b) {
            CExplodingEntity& parent = axis.m_entities[b * 10 + (b % 2 == 0 ? 0 : 9)];
            parent.m_groupParent = true;
            for (int c = 1; c <= 3; ++c)
                axis.m_entities[b * 10 + c + (b % 2 == 0 ? 0 : 3)].m_parentId = parent.ElementId();
        }
        axes.Add(axis);
    }
    s.current = std::make_unique<CCurrentVariation>(s.variants);
    s.animation = std::make_unique<CExplodeAnimation>(s.dialog, *s.current);

    // The flat arrays, in the order a step visits the entities.
    std::map<std::pair<int, int>, int> flatIndex;
    int pathIndex[kAxes];
    for (int a = 0, p = 0; a < kAxes; ++a)
        pathIndex[a] = axes[a].m_kind == KIND_POLYLINE ? p++ : -1;
    for (const bool parents : {true, false})
        for (int a = 0; a < kAxes; ++a)
            for (int i = 0; i < kPerAxis; ++i) {
                const CExplodeAxis& axis = axes[a];
                const CExplodingEntity& e = axis.m_entities[i];
                if (e.m_groupParent != parents)
                    continue;
                FlatEntity f{axis.m_kind,       axis.m_vector.m_x, axis.m_vector.m_y,
                             axis.m_vector.m_z, axis.m_length,     e.m_refPoint.m_x,
                             e.m_refPoint.m_y,  e.m_refPoint.m_z,  e.m_targetPos.m_x,
                             e.m_targetPos.m_y, e.m_targetPos.m_z, e.m_percentage,
                             e.m_dynamic,       pathIndex[a],      -1};
                if (e.m_parentId != 0)
                    f.parent = flatIndex.at({a, axis.FindById(e.m_parentId)});
                flatIndex[{a, i}] = static_cast<int>(s.flat.size());
                s.flat.push_back(f);
                s.handles.push_back(e.m_handle);
            }
}

// The bare loop: the same translations for percentage s from the flat arrays.
void BareStep(const Scene& sc, int s, std::vector<double>& out)
{
    for (size_t k = 0; k < sc.flat.size(); ++k) {
        const FlatEntity& f = sc.flat[k];
        double* d = &out[3 * k];
        if (f.parent >= 0) {
            d[0] = out[3 * f.parent];
            d[1] = out[3 * f.parent + 1];
            d[2] = out[3 * f.parent + 2];
            continue;
        }
        const int si = f.dynamic ? s : 100;
        if (f.kind == KIND_POLYLINE) {
            const FlatPath& p = sc.paths[f.path];
            const double t = f.percentage * (s / 100.0) / 100.0;
            const double target = p.acc.back() * t;
            d[0] = d[1] = d[2] = 0;
            for (size_t i = 1; i < p.x.size(); ++i)
                if (target <= p.acc[i]) {
                    const double u = (target - p.acc[i - 1]) / (p.acc[i] - p.acc[i - 1]);
                    d[0] = p.x[i - 1] + u * (p.x[i] - p.x[i - 1]) - p.x[0];
                    d[1] = p.y[i - 1] + u * (p.y[i] - p.y[i - 1]) - p.y[0];
                    break;
                }
        } else if (f.kind == KIND_FIXED) {
            d[0] = (f.tx - f.rx) * (si / 100.0);
            d[1] = (f.ty - f.ry) * (si / 100.0);
            d[2] = (f.tz - f.rz) * (si / 100.0);
        } else if (f.kind == KIND_POINT) {
            double v[3] = {f.rx - f.vx, f.ry - f.vy, f.rz - f.vz};
            const double len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
            const double scale =
                (len > 1e-5 ? 1.0 / len : 1.0) * (si * f.length / 100.0) * (f.percentage / 100.0);
            d[0] = v[0] * scale;
            d[1] = v[1] * scale;
            d[2] = v[2] * scale;
        } else {
            const double scale = f.length * si / 100.0 * (f.percentage / 100.0);
            d[0] = f.vx * scale;
            d[1] = f.vy * scale;
            d[2] = f.vz * scale;
        }
    }
}

// Runs the module's run to step `steps` and compares what was drawn with the bare loop.
double LargestDifference(Scene& sc, int steps)
{
    double worst = 0;
    sc.script.AtStep(steps, [&] {
        std::vector<double> out(3 * sc.flat.size());
        BareStep(sc, sc.animation->SliderPercent(), out);
        for (size_t k = 0; k < sc.flat.size(); ++k) {
            const std::optional<ostrana::Vec3> drawn = sc.host.LastDrawnDisplacement(sc.handles[k]);
            if (!drawn) {
                worst = INFINITY;
                continue;
            }
            worst = std::fmax(worst, std::fabs(drawn->x - out[3 * k]));
            worst = std::fmax(worst, std::fabs(drawn->y - out[3 * k + 1]));
            worst = std::fmax(worst, std::fabs(drawn->z - out[3 * k + 2]));
        }
        sc.animation->OnStop();
    });
    sc.animation->OnPlay();
    return worst;
}

void BM_AnimationStep(benchmark::State& state)
{
    Scene& sc = *g_scene;
    // The timed loop runs inside a real run, between two of the host's steps; each iteration is the
    // step callback as the host calls it.
    sc.script.AtStep(1, [&] {
        benchtable::CountInstructions count(state, "step");
        for (auto _ : state)
            benchmark::DoNotOptimize(AnimationStepCallback(HostAddress(sc.animation.get())));
        sc.animation->OnStop();
    });
    sc.animation->OnPlay();
    state.SetItemsProcessed(state.iterations() * kEntities);
    benchtable::Describe(
        state,
        benchtable::Row("animation step", kEntities).Reference("BM_BareLoop").AtMost(4).Instructions("step"));
}

void BM_BareLoop(benchmark::State& state)
{
    Scene& sc = *g_scene;
    std::vector<double> out(3 * sc.flat.size());
    int s = 0;
    {
        benchtable::CountInstructions count(state, "bare");
        for (auto _ : state) {
            s = (s + 1) % 100;
            BareStep(sc, s, out);
            benchmark::DoNotOptimize(out.data());
            benchmark::ClobberMemory();
        }
    }
    state.SetItemsProcessed(state.iterations() * kEntities);
    benchtable::Describe(state, benchtable::Row("bare loop", kEntities).Instructions("bare"));
}

void BM_AnimationStepRowHost(benchmark::State& state)
{
    Scene& sc = *g_scene;
    sc.host.SetPlacementConvention(ostrana::PlacementConvention::Row); // read when the run is prepared
    sc.script.AtStep(1, [&] {
        benchtable::CountInstructions count(state, "step-row");
        for (auto _ : state)
            benchmark::DoNotOptimize(AnimationStepCallback(HostAddress(sc.animation.get())));
        sc.animation->OnStop();
    });
    sc.animation->OnPlay();
    sc.host.SetPlacementConvention(ostrana::PlacementConvention::Column);
    state.SetItemsProcessed(state.iterations() * kEntities);
    benchtable::Describe(state, benchtable::Row("animation step, host with transposed placements", kEntities)
                                    .Reference("BM_BareLoop")
                                    .Instructions("step-row"));
}

// The two halves of a step. The module's: the same step callback with a gate that draws nothing.
uint32_t DrawNothing(void*, uint32_t, uint32_t)
{
    return 1;
}

void BM_StepModuleHalf(benchmark::State& state)
{
    Scene& sc = *g_scene;
    sc.script.AtStep(1, [&] {
        const HostGateFn host = HostGate;
        HostGate = &DrawNothing;
        {
            benchtable::CountInstructions count(state, "module");
            for (auto _ : state)
                benchmark::DoNotOptimize(AnimationStepCallback(HostAddress(sc.animation.get())));
        }
        HostGate = host;
        sc.animation->OnStop();
    });
    sc.animation->OnPlay();
    benchtable::Describe(state, benchtable::Row("animation step, module half", kEntities)
                                    .Reference("BM_BareLoop")
                                    .Instructions("module"));
}

// The host's: every entity's draw call through the gate, in the run's order, with one matrix.
void BM_StepHostHalf(benchmark::State& state)
{
    Scene& sc = *g_scene;
    sc.script.AtStep(1, [&] {
        MatrixRecord_t matrix;
        {
            benchtable::CountInstructions count(state, "host");
            for (auto _ : state)
                for (uint32_t handle : sc.handles)
                    DrawEntityTransformed(handle, &matrix);
        }
        sc.animation->OnStop();
    });
    sc.animation->OnPlay();
    benchtable::Describe(state, benchtable::Row("animation step, host draw calls", kEntities)
                                    .Reference("BM_BareLoop")
                                    .Instructions("host"));
}

BENCHMARK(BM_AnimationStep)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareLoop)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AnimationStepRowHost)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StepModuleHalf)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StepHostHalf)->Unit(benchmark::kMicrosecond);

// Prints as usual and keeps each benchmark's time per iteration for the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration)
                times[run.run_name.function_name] = run.GetAdjustedRealTime();
    }
    std::map<std::string, double> times;
};

} // namespace

int main(int argc, char** argv)
{
    Scene scene;
    Build(scene);
    g_scene = &scene;
    const double worst = LargestDifference(scene, 37);
    scene.host.SetPlacementConvention(ostrana::PlacementConvention::Row);
    const double worstRow = LargestDifference(scene, 41);
    scene.host.SetPlacementConvention(ostrana::PlacementConvention::Column);
    std::printf("entities: %zu, largest difference between the module's and the bare translations: %g "
                "(host with transposed placements: %g)\n",
                scene.flat.size(), worst, worstRow);
    if (!(worst < 1e-9) || !(worstRow < 1e-9)) {
        std::printf("the bare loop does not compute the module's translations\n");
        return 1;
    }

    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const auto step = reporter.times.find("BM_AnimationStep");
    const auto bare = reporter.times.find("BM_BareLoop");
    if (step != reporter.times.end() && bare != reporter.times.end() && bare->second > 0)
        std::printf("AnimationStep %.1f us, bare loop %.1f us: ratio %.1f\n", step->second, bare->second,
                    step->second / bare->second);
    return 0;
}
