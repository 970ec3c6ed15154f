// PointAt on a 200-vertex path polyline with arcs: from the cached segment geometry, against a plain
// lookup of the same segments in flat arrays (a binary search in the running lengths, then the
// segment's point), which is checked first to give the same points. The path through temporary
// segment objects (each built with its host call for default attributes) is kept for comparison.
// The stand-in host's core is connected in-process, as in the unit tests.
#include "BenchTable.h"
#include "host/core/Host.h"
#include "splinta/plugin/entities/SegmentGeometry.h"
#include "splinta/plugin/entities/ZorvPolyLine.h"
#include "support/InProcessModule.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

std::vector<PolyVertex_t> Vertices()
{
    std::vector<PolyVertex_t> v;
    for (int i = 0; i < 200; ++i) {
        // Every third segment straight, the others arcs bulging to alternate sides.
        const double h = i % 3 == 0 ? 0.0 : (i % 2 == 0 ? 2.5 : -1.5);
        v.push_back({h, 10.0 * i, (i % 4) * 3.0});
    }
    return v;
}

CZorvPolyLine MakePath()
{
    const std::vector<PolyVertex_t> v = Vertices();
    CZorvPolyLine p;
    p.SetVertices(v.data(), static_cast<int>(v.size()));
    return p;
}

template <bool Cached> void PointAt(benchmark::State& state)
{
    const CZorvPolyLine path = MakePath();
    double t = 0.0;
    double point[2], angle;
    for (auto _ : state) {
        const bool ok = Cached ? path.PointAt(t, point, &angle) : path.PointAtViaSegments(t, point, &angle);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(point);
        t += 0.00731;
        if (t > 1.0) {
            t -= 1.0;
        }
    }
}

// The same segments in flat arrays: running lengths for the search, geometry beside them.
struct FlatPath {
    std::vector<double> accEnd, accBefore, length;
    std::vector<char> curved;
    std::vector<LineGeometry_t> lines;
    std::vector<ArcGeometry_t> arcs;
    double total = 0;

    FlatPath()
    {
        const std::vector<PolyVertex_t> v = Vertices();
        for (size_t i = 1; i < v.size(); ++i) {
            ArcGeometry_t arc;
            LineGeometry_t line;
            const bool isArc = std::fabs(v[i].m_h) >= 1e-5 && BuildSegmentArc(v[i - 1], v[i], arc);
            if (!isArc)
                line = MakeLineGeometry(v[i - 1].m_x, v[i - 1].m_y, v[i].m_x, v[i].m_y);
            const double l = isArc ? ArcLength(arc) : line.m_length;
            accBefore.push_back(total);
            total += l;
            accEnd.push_back(total);
            length.push_back(l);
            curved.push_back(isArc);
            lines.push_back(line);
            arcs.push_back(arc);
        }
    }
    bool PointAt(double t, double* point, double* angle) const
    {
        const double target = total * t;
        const size_t k =
            static_cast<size_t>(std::lower_bound(accEnd.begin(), accEnd.end(), target) - accEnd.begin());
        if (k == accEnd.size())
            return false;
        const double u = length[k] == 0.0 ? 0.0 : (target - accBefore[k]) / length[k];
        if (curved[k])
            ArcPoint(arcs[k], u, point, angle);
        else
            LinePoint(lines[k], u, point, angle);
        return true;
    }
};

void BM_PointAtCached(benchmark::State& state)
{
    PointAt<true>(state);
    benchtable::Describe(
        state,
        benchtable::Row("path point lookup, 200 vertices with arcs").Reference("BM_PointAtFlatArrays"));
}

void BM_PointAtFlatArrays(benchmark::State& state)
{
    const FlatPath path;
    double t = 0.0;
    double point[2], angle;
    for (auto _ : state) {
        const bool ok = path.PointAt(t, point, &angle);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(point);
        t += 0.00731;
        if (t > 1.0) {
            t -= 1.0;
        }
    }
    benchtable::Describe(state, benchtable::Row("flat-array binary search"));
}

// Before timing: the flat lookup finds the points the polyline finds.
double LargestDifference()
{
    const CZorvPolyLine path = MakePath();
    const FlatPath flat;
    double worst = 0;
    for (int i = 0; i <= 1000; ++i) {
        double a[2] = {0, 0}, b[2] = {0, 0}, angleA = 0, angleB = 0;
        if (path.PointAt(i / 1000.0, a, &angleA) != flat.PointAt(i / 1000.0, b, &angleB))
            return INFINITY;
        worst = std::fmax(worst, std::fmax(std::fabs(a[0] - b[0]), std::fabs(a[1] - b[1])));
        worst = std::fmax(worst, std::fabs(angleA - angleB));
    }
    return worst;
}
void BM_PointAtSegmentObjects(benchmark::State& state)
{
    PointAt<false>(state);
}

BENCHMARK(BM_PointAtCached);
BENCHMARK(BM_PointAtFlatArrays);
BENCHMARK(BM_PointAtSegmentObjects);

} // namespace

int main(int argc, char** argv)
{
    ostrana::Host host;
    support::InProcessModule module(host);
    const double worst = LargestDifference();
    if (!(worst < 1e-9)) {
        std::printf("the flat lookup does not find the polyline's points (largest difference %g)\n", worst);
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
