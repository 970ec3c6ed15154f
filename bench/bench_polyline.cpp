// PointAt on a 200-vertex path polyline with arcs: from the cached segment geometry, against the
// path through temporary segment objects (each built with its host call for default attributes).
// The stand-in host's core is connected in-process, as in the unit tests.
#include "host/core/Host.h"
#include "splinta/plugin/entities/ZorvPolyLine.h"
#include "support/InProcessModule.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

CZorvPolyLine MakePath()
{
    std::vector<PolyVertex_t> v;
    for (int i = 0; i < 200; ++i) {
        // Every third segment straight, the others arcs bulging to alternate sides.
        const double h = i % 3 == 0 ? 0.0 : (i % 2 == 0 ? 2.5 : -1.5);
        v.push_back({h, 10.0 * i, (i % 4) * 3.0});
    }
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

void BM_PointAtCached(benchmark::State& state)
{
    PointAt<true>(state);
}
void BM_PointAtSegmentObjects(benchmark::State& state)
{
    PointAt<false>(state);
}

BENCHMARK(BM_PointAtCached);
BENCHMARK(BM_PointAtSegmentObjects);

} // namespace

int main(int argc, char** argv)
{
    ostrana::Host host;
    support::InProcessModule module(host);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
