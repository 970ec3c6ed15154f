#pragma once
// The proof of an explosion: its run is sampled at 50 moments and every pair of bodies is checked.
// No two bodies may interpenetrate more than they do at rest: a pair whose inner models are apart
// at rest must stay apart at every moment (pairs that overlap already at rest are counted, not
// judged). At full explosion every pair that touched at rest must be apart by at least the gap.
//
// The run is given as each body's displacement at full explosion and its level: all bodies move
// together (simultaneous), or level after level, level 0 first, each in an equal share of the run.
#include "splinta/engine/autoexplode/BlockingGraph.h"

#include <string>
#include <vector>

enum class RunMode_t { Simultaneous, Steps };

struct ProofResult_t {
    struct Clash {
        uint32_t a, b;
        int moment; // 1..50; moment 50 is full explosion
    };
    struct TooClose {
        uint32_t a, b;
        double distance;
    };
    std::vector<Clash> clashes;     // pairs that came into each other
    std::vector<TooClose> tooClose; // pairs that touched at rest and are closer than the gap at the end
    size_t restOverlaps = 0;        // pairs that overlap already at rest
    size_t touchingPairs = 0;       // pairs that touched at rest
    bool cancelled = false;
    bool Passed() const { return !cancelled && clashes.empty() && tooClose.empty(); }
};

inline constexpr int kProofMoments = 50;

// levels: -1 for a body that does not move.
ProofResult_t ProveRun(const CPlanningScene& scene, const std::vector<PlanVector>& displacements,
                       const std::vector<int>& levels, RunMode_t mode, double gap,
                       const PlanProgress& progress = {});

// Where body i is, relative to rest, at run position s (0 to 100).
PlanVector RunOffset(const PlanVector& displacement, int level, int levelCount, RunMode_t mode, double s);
