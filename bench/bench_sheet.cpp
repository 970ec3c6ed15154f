// The drawing sheet of an exploded assembly of n bodies (a grid of boxes, a tenth of them distinct
// parts, each body lifted by its own share as an explosion would), stage by stage: the depth
// raster, the edges (creases and silhouettes), their visibility, the balloons' anchors, the
// balloons' places, the rest of the layout, and painting it as SVG and as PDF. The whole sheet at
// 1000 parts has to come out in seconds.
#include "BenchTable.h"
#include "OffscreenBench.h"
#include "host/app/output/PartList.h"
#include "host/app/output/sheet/SheetLayout.h"
#include "host/app/output/sheet/SheetPainter.h"
#include "host/core/Drawing.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <map>
#include <memory>

using namespace ostrana;

namespace {

// Builds a grid of lifted bodies for a given size, then times the whole path from its SheetContent
// to SVG and PDF bytes. The stage a row names does not choose what runs: BM_Sheet does the full
// work in each row, and the name picks only the counter that goes into the table. Stage times
// within the layout come from the SheetTimes that LayOutSheet fills, while painting and the total
// are clocked in BM_Sheet itself. Of keeps each Assembly for the life of the process, so building
// one stays outside the timed loops and rows of equal size read the same content.
struct Assembly {
    Drawing drawing;
    SheetContent content;

    explicit Assembly(int n)
    {
        std::vector<MeshPtr> parts;
        // 100 bodies share 10 meshes and 1000 share 100; below 10 bodies the max keeps one part,
        // since the modulo by parts.size() further down needs a list that is not empty.
        for (int p = 0; p < std::max(1, n / 10); ++p)
            parts.push_back(p % 3 ? MakeBox(12 + p % 7, 10 + p % 5, 6 + p % 4)
                                  : MakeCylinder(6 + p % 4, 14, 24));
        // Rounded up so that the square holds all n bodies: 1000 gives 32, whose last row is
        // filled with 8 bodies.
        const int side = int(std::ceil(std::sqrt(double(n))));
        for (int i = 0; i < n; ++i) {
            const Vec3 at{double(i % side) * 30, double(i / side) * 30, 0};
            const uint32_t h = drawing.AddBody(parts[size_t(i) % parts.size()], Mat4::Translation(at), 3);
            drawing.Find(h)->name = "part " + std::to_string(i % parts.size()) + " " + std::to_string(i);
            const Entity* e = drawing.Find(h);
            // Five heights, 0 to 80: body 33 of 1000 stands at (30, 30, 0) and is lifted by 60.
            const Vec3 lift{0, 0, 20.0 * (i % 5)};
            content.serials.push_back(e->serial);
            // The lift goes into the sheet's content alone; the drawing keeps the body where it
            // was added. Serials, bodies and explode lines are pushed once per body, so one index
            // means the same body in all three.
            content.bodies.push_back({e->mesh, Mat4::Translation(lift) * e->placement});
            // Where i is a multiple of 5 the lift is zero and both ends of the line coincide.
            content.explodeLines.push_back({at, at + lift});
        }
        content.parts = ListParts(drawing, content.serials);
        content.title = "bench";
        content.variation = "Main";
        content.date = "2026-01-01";
        // The middle of the grid and of the lifts: 32 columns of 30 span 960, so the target is at
        // 480, and 40 is half of the highest lift.
        content.camera.target = {side * 15.0, side * 15.0, 40};
        content.camera.eye = content.camera.target + Vec3{600, -900, 700};
        content.camera.height = side * 40.0;
    }
};

Assembly& Of(int n)
{
    static std::map<int, std::unique_ptr<Assembly>> made;
    // A size asked for the first time gets a null entry here, which the next lines fill.
    auto& a = made[n];
    if (!a)
        a = std::make_unique<Assembly>(n);
    return *a;
}

using Clock = std::chrono::steady_clock;

// Every stage at every iteration; the row's figure is the stage's seconds (the total's: the whole
// sheet's, which must stay within 5 s).
void BM_Sheet(benchmark::State& state, const char* stage)
{
    const int n = int(state.range(0));
    Assembly& a = Of(n);
    SheetTimes sum;
    double svg = 0, pdf = 0, total = 0;
    size_t bytes = 0;
    for (auto _ : state) {
        const auto begin = Clock::now();
        SheetTimes t;
        const Sheet sheet = LayOutSheet(a.content, SheetOptions{}, &t);
        auto start = Clock::now();
        // Assigned here and added to below, so after the loop it holds the SVG and PDF sizes of
        // the last iteration, not a sum over the iterations.
        bytes = SheetSvg(sheet, a.content.title).size();
        svg += std::chrono::duration<double>(Clock::now() - start).count();
        start = Clock::now();
        bytes += SheetPdf(sheet, a.content.title).size();
        pdf += std::chrono::duration<double>(Clock::now() - start).count();
        total += std::chrono::duration<double>(Clock::now() - begin).count();
        sum.art.raster += t.art.raster;
        sum.art.edges += t.art.edges;
        sum.art.visibility += t.art.visibility;
        sum.art.anchors += t.art.anchors;
        sum.balloons += t.balloons;
        sum.layout += t.layout;
    }
    // The sums cover all iterations; the counters report the mean of one.
    const double k = 1.0 / double(state.iterations());
    state.counters["raster s"] = sum.art.raster * k;
    state.counters["edges s"] = sum.art.edges * k;
    state.counters["visibility s"] = sum.art.visibility * k;
    state.counters["anchors s"] = sum.art.anchors * k;
    state.counters["balloons s"] = sum.balloons * k;
    state.counters["layout s"] = sum.layout * k;
    state.counters["svg s"] = svg * k;
    state.counters["pdf s"] = pdf * k;
    state.counters["file bytes"] = double(bytes);
    state.counters["sheet s"] = total * k;
    const std::string what = std::string("sheet: ") + stage;
    // Only this row carries limits. The other rows build their counter's name from the stage, so
    // "raster" needs a counter called "raster s"; a new stage has to keep to that pattern.
    if (std::string(stage) == "total")
        benchtable::Describe(
            state,
            benchtable::Row(what + " (layout, SVG and PDF)", n).Figure("sheet s").AtMost(5).GrowthAtMost(12));
    else
        benchtable::Describe(state, benchtable::Row(what, n).Figure(std::string(stage) + " s"));
}

// UseRealTime makes the wall clock, not the CPU time of the main thread, decide how many
// iterations run.
BENCHMARK_CAPTURE(BM_Sheet, total, "total")
    ->Arg(100)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Sheet, raster, "raster")
    ->Arg(100)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Sheet, edges, "edges")
    ->Arg(100)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Sheet, visibility, "visibility")
    ->Arg(100)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Sheet, anchors, "anchors")
    ->Arg(100)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Sheet, balloons, "balloons")
    ->Arg(100)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Sheet, layout, "layout")
    ->Arg(100)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_Sheet, svg, "svg")->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_Sheet, pdf, "pdf")->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    return benchhost::RunOffscreenBenchmarks<QApplication>(argc, argv, [] {});
}
