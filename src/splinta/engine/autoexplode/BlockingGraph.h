#pragma once
// CBlockingGraph: for each candidate direction, which bodies stop which when moved along it. Body i
// is blocked by body j along d when i's inner model, swept along d until it has passed j, meets
// j's inner model. The sweep is exact for translations: every triangle sweeps to a prism whose
// faces are tested, once from i's side and once from j's (swept the other way), so that a small
// body lying within one prism of a big face is found as well. Pairs whose inner models overlap
// already at rest cannot be judged this way; they are listed and block nothing.
//
// Directions come in opposite pairs: 2k is a direction, 2k + 1 its opposite.
#include "splinta/engine/autoexplode/PlanningScene.h"

#include <functional>
#include <utility>
#include <vector>

// Answers false to stop the work; called often enough to keep a window served.
using PlanProgress = std::function<bool(double done)>;

// A direction and two unit vectors across it.
struct PlanFrame_t {
    PlanVector d, u, v;
};
PlanFrame_t FrameOf(const PlanVector& direction);

class CBlockingGraph {
public:
    // One direction of each opposite pair (the planner adds the opposites).
    CBlockingGraph(const CPlanningScene& scene, const std::vector<PlanVector>& directions);

    // False when progress asked to stop.
    bool Build(const PlanProgress& progress);

    size_t DirectionCount() const { return m_frames.size(); }
    const PlanFrame_t& Frame(size_t k) const { return m_frames[k]; }
    // The bodies that block body i moving along direction k.
    const std::vector<uint32_t>& Blockers(size_t k, size_t i) const { return m_blockers[k][i]; }
    const std::vector<std::pair<uint32_t, uint32_t>>& RestOverlaps() const { return m_restOverlaps; }
    bool OverlapsAtRest(size_t i, size_t j) const;
    // Swept-model tests made (for the benchmark).
    size_t Tests() const { return m_tests; }

private:
    void SweepPass(size_t k, const std::vector<std::vector<uint32_t>>& ahead,
                   std::vector<std::vector<uint32_t>>& hits);
    bool Meets(const PlanModel& a, const PlanModel& b);

    const CPlanningScene& m_scene;
    std::vector<PlanFrame_t> m_frames;
    std::vector<std::vector<std::vector<uint32_t>>> m_blockers;
    std::vector<std::pair<uint32_t, uint32_t>> m_restOverlaps;
    std::vector<std::vector<uint32_t>> m_restOverlapOf;
    size_t m_tests = 0;
    const PlanProgress* m_progress = nullptr;
    bool m_stopped = false;
    double m_done = 0, m_step = 0;
};

// Swept model of body i along direction d over a travel of length.
std::shared_ptr<PlanModel> SweptModel(const CPlanningScene& scene, size_t i, const PlanVector& d,
                                      double length);
