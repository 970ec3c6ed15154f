/*
 * Samples an explosion's run at evenly spaced moments and reports where bodies run into each other
 * or end too close. ProveRun first sorts the near pairs at rest into overlapping and touching,
 * then moves the bodies with RunOffset for each moment and tests the inner models, and last
 * measures the touching pairs at full displacement. The inner models are drawn in by a clearance,
 * so faces that merely touch or slide along each other do not count as a clash.
 */
#include "splinta/engine/autoexplode/ExplodeProof.h"

#include <algorithm>
#include <chrono>
#include <numeric>
#include <set>

PlanVector RunOffset(const PlanVector& displacement, int level, int levelCount, RunMode_t mode, double s)
{
    if (level < 0)
        return PlanVector::Zero();
    double t = s / 100.0;
    // Each level has an equal slice of the run: with 4 levels, level 1 at s = 37.5 gives 0.375 * 4
    // - 1 = 0.5, halfway. The clamp holds a body at rest before its slice and at its full
    // displacement after it.
    if (mode == RunMode_t::Steps && levelCount > 0)
        t = std::clamp(t * levelCount - level, 0.0, 1.0);
    return displacement * t;
}

ProofResult_t ProveRun(const CPlanningScene& scene, const std::vector<PlanVector>& displacements,
                       const std::vector<int>& levels, RunMode_t mode, double gap,
                       const PlanProgress& progress)
{
    using Clock = std::chrono::steady_clock;
    ProofResult_t result;
    const size_t n = scene.Size();
    // If all levels are -1 this is 0.
    const int levelCount = levels.empty() ? 0 : *std::max_element(levels.begin(), levels.end()) + 1;
    const double touch = scene.TouchTolerance();

    const std::vector<PlanVector> rest(n, PlanVector::Zero());
    std::set<std::pair<uint32_t, uint32_t>> overlapping, touching;
    for (const auto& [a, b] : scene.NearPairs(rest, touch)) {
        if (ModelsMeet(*scene.Inner(a), rest[a], *scene.Inner(b), rest[b]))
            overlapping.insert({a, b});
        // A pair that overlaps counts as touching too, so it is excused from the clash test but
        // must still part by the gap.
        if (overlapping.count({a, b}) ||
            ModelDistance(*scene.Exact(a), rest[a], *scene.Exact(b), rest[b]) < touch)
            touching.insert({a, b});
    }
    result.restOverlaps = overlapping.size();
    result.touchingPairs = touching.size();

    auto last = Clock::now();
    std::vector<PlanVector> at(n);
    for (int moment = 1; moment <= kProofMoments; ++moment) {
        const double s = 100.0 * moment / kProofMoments;
        for (size_t i = 0; i < n; ++i)
            at[i] = RunOffset(displacements[i], levels[i], levelCount, mode, s);
        for (const auto& [a, b] : scene.NearPairs(at, 0)) {
            if (overlapping.count({a, b}))
                continue;
            if (ModelsMeet(*scene.Inner(a), at[a], *scene.Inner(b), at[b]))
                result.clashes.push_back({a, b, moment});
        }
        if (progress && Clock::now() - last > std::chrono::milliseconds(40)) {
            last = Clock::now();
            // The divisor is one more than the moments, so the share reported stays below 1 while
            // the final distances are still to be measured.
            if (!progress(static_cast<double>(moment) / (kProofMoments + 1))) {
                result.cancelled = true;
                return result;
            }
        }
    }
    // At full explosion every pair that touched is apart by the gap (boxes that far apart are).
    for (const auto& [a, b] : touching) {
        const PlanVector da = displacements[a], db = displacements[b];
        const PlanBox_t &p = scene.Box(a), &q = scene.Box(b);
        bool farApart = false;
        // Boxes a gap apart along one axis prove the bodies are at least as far apart, which saves
        // the costly exact distance.
        for (int k = 0; k < 3; ++k)
            farApart = farApart || p.lo[k] + da[k] >= q.hi[k] + db[k] + gap ||
                       q.lo[k] + db[k] >= p.hi[k] + da[k] + gap;
        if (farApart)
            continue;
        const double d = ModelDistance(*scene.Exact(a), da, *scene.Exact(b), db);
        // The small relative slack keeps rounding from failing a pair placed exactly at the gap.
        if (d < gap * (1 - 1e-9))
            result.tooClose.push_back({a, b, d});
    }
    return result;
}
