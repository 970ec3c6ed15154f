#pragma once
// The automatic explosion's plan: a disassembly order from the blocking graph and the distances
// that give it room. Bodies that nothing remaining blocks come off first (instances of one part
// together, each along a direction that frees it); each round of removal is a level. Distances are
// found from the innermost level outwards: a body travels until it has passed, with the gap to
// spare, every body still in its way at that body's own exploded place, and at least the gap. The
// part that stays never moves; bodies that no straight move frees stay where they are.
//
// The module's run moves all bodies at once, each in a straight line, so a body that slides out of
// another while that one already moves across would scrape it. Each plan is therefore proved, and
// what the proof finds teaches the next attempt: the later body moves parallel to the earlier one,
// or, where it already does or cannot, the earlier one travels farther.
//
// With sub-assemblies as units, the members of each sub-assembly are planned first among
// themselves (around their own largest body), and the sub-assembly then comes off whole, its
// members travelling its move plus their own.
#include "splinta/engine/autoexplode/BlockingGraph.h"

#include <string>
#include <vector>

struct PlanOptions_t {
    int base = -1;              // the body that stays; -1 = the largest
    bool principalAxes = false; // also along (and against) the assembly's own principal axes
    double gapShare = 0.05;     // gap between parted bodies, as a share of the assembly's diagonal
    bool unitsFirst = false;    // sub-assemblies come apart as units first
    int repairs = 12;           // attempts after the first, each taught by the proof of the last
};

struct PlannedBody_t {
    PlanVector displacement{0, 0, 0}; // where it is at full explosion, from where it is at rest
    std::vector<int> level;           // removal rounds, outermost unit first; empty = does not move
    bool stuck = false;               // no straight move frees it
};

struct Plan_t {
    std::vector<PlanVector> directions; // the candidate directions that were tried
    std::vector<PlannedBody_t> bodies;
    std::vector<size_t> stuck;
    std::vector<std::pair<uint32_t, uint32_t>> restOverlaps;
    int base = -1;
    double gap = 0;
    bool cancelled = false;
    size_t sweepTests = 0;
    int attempts = 0;
    // The run's levels, dense: 0 moves first (the outermost), the same number for one level, -1 for
    // bodies that do not move. Members of a sub-assembly take the level of the sub-assembly.
    std::vector<int> LevelRanks() const;
};

// The candidate directions (one of each opposite pair): the world axes, and with principalAxes the
// scene's principal axes that are not close to a world axis.
std::vector<PlanVector> CandidateDirections(const CPlanningScene& scene, bool principalAxes);

Plan_t PlanExplosion(const CPlanningScene& scene, const PlanOptions_t& options,
                     const PlanProgress& progress = {});
