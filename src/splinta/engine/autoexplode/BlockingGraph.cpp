/*
 * Works out which bodies stand in each other's way, one pair of opposite directions at a time.
 * Build projects the bodies onto a frame, keeps the pairs whose footprints across the direction
 * overlap, sets aside those that meet at rest and sorts the others into ahead and behind lists.
 * SweepPass turns these candidates into hits by testing swept models, and Build merges both passes
 * into the blocker lists, which are empty until then. The passes share the progress and stop
 * fields with Build.
 */
#include "splinta/engine/autoexplode/BlockingGraph.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numeric>
#include <set>

PlanFrame_t FrameOf(const PlanVector& direction)
{
    PlanFrame_t f;
    f.d = direction.normalized();
    // The world axis least along d starts the frame, so world axes get world axes across them.
    int least = 0;
    for (int k = 1; k < 3; ++k)
        if (std::abs(f.d[k]) < std::abs(f.d[least]))
            least = k;
    PlanVector e = PlanVector::Zero();
    e[least] = 1;
    // Removing the part along d leaves a vector across it, never zero because e is the axis least
    // along d. For d = (0, 0, 1) the tie picks x, so u is x and v is y. The direction itself must
    // not be zero.
    f.u = (e - f.d * f.d.dot(e)).normalized();
    f.v = f.d.cross(f.u);
    return f;
}

std::shared_ptr<PlanModel> SweptModel(const CPlanningScene& scene, size_t i, const PlanVector& d,
                                      double length)
{
    const std::vector<PlanVector>& v = scene.InnerVertices(i);
    const std::vector<fcl::Triangle>& tris = scene.Triangles(i);
    const int n = static_cast<int>(v.size());
    std::vector<PlanVector> vertices(v);
    const PlanVector shift = d * length;
    for (const PlanVector& p : v)
        vertices.push_back(p + shift);
    std::vector<fcl::Triangle> out;
    // Two caps per triangle, plus two wall triangles per edge; a closed mesh has 3 edges for 2
    // triangles, which makes 5 (a 12-triangle box gives 24 + 36 = 60).
    out.reserve(tris.size() * 5);
    std::set<std::pair<int, int>> edges;
    for (const fcl::Triangle& t : tris) {
        out.emplace_back(t[0], t[1], t[2]);
        out.emplace_back(t[0] + n, t[1] + n, t[2] + n);
        for (int e = 0; e < 3; ++e) {
            const int a = static_cast<int>(t[e]), b = static_cast<int>(t[(e + 1) % 3]);
            // Neighbouring triangles run through a shared edge in opposite senses; the ordered key
            // makes them one edge, so its wall is built once.
            if (!edges.insert({std::min(a, b), std::max(a, b)}).second)
                continue;
            // Vertex a + n is the shifted copy of a: with n = 8, edge 0-1 gives the wall (0, 1, 9)
            // and (0, 9, 8).
            out.emplace_back(a, b, b + n);
            out.emplace_back(a, b + n, a + n);
        }
    }
    auto model = std::make_shared<PlanModel>();
    model->beginModel(static_cast<int>(out.size()), static_cast<int>(vertices.size()));
    if (!out.empty())
        model->addSubModel(vertices, out);
    model->endModel();
    return model;
}

// The scene is kept by reference and must outlive the graph.
CBlockingGraph::CBlockingGraph(const CPlanningScene& scene, const std::vector<PlanVector>& directions)
    : m_scene(scene)
{
    for (const PlanVector& d : directions) {
        m_frames.push_back(FrameOf(d));
        m_frames.push_back(FrameOf(-d));
    }
    m_blockers.assign(m_frames.size(), std::vector<std::vector<uint32_t>>(scene.Size()));
    m_restOverlapOf.assign(scene.Size(), {});
}

bool CBlockingGraph::OverlapsAtRest(size_t i, size_t j) const
{
    const auto& list = m_restOverlapOf[i];
    return std::find(list.begin(), list.end(), j) != list.end();
}

bool CBlockingGraph::Meets(const PlanModel& a, const PlanModel& b)
{
    ++m_tests;
    return ModelsMeet(a, PlanVector::Zero(), b, PlanVector::Zero());
}

void CBlockingGraph::SweepPass(size_t k, const std::vector<std::vector<uint32_t>>& ahead,
                               std::vector<std::vector<uint32_t>>& hits)
{
    using Clock = std::chrono::steady_clock;
    static constexpr auto kInterval = std::chrono::milliseconds(40);
    auto last = Clock::now();
    // Asked once per pass whatever the pace, so that even a quick pass can be stopped.
    if (m_progress && *m_progress && !(*m_progress)(std::min(m_done, 1.0))) {
        m_stopped = true;
        return;
    }
    const PlanVector& d = m_frames[k].d;
    for (size_t i = 0; i < ahead.size() && !m_stopped; ++i) {
        // Counted before the empty check, so that bodies with nothing ahead also advance the
        // progress.
        m_done += m_step;
        if (ahead[i].empty())
            continue;
        const auto si = m_scene.Span(i, d);
        double length = 0;
        for (uint32_t j : ahead[i])
            length = std::max(length, m_scene.Span(j, d)[1] - si[0]);
        // So far the travel takes the near end of i to the farthest end ahead: i at 0..10 and j at
        // 20..30 need 30. The margin carries it beyond that.
        length += 2 * m_scene.Clearance(i);
        const std::shared_ptr<PlanModel> swept = SweptModel(m_scene, i, d, length);
        for (uint32_t j : ahead[i]) {
            if (Meets(*swept, *m_scene.Inner(j)))
                hits[i].push_back(j);
            if (m_progress && *m_progress && Clock::now() - last > kInterval) {
                last = Clock::now();
                if (!(*m_progress)(std::min(m_done, 1.0))) {
                    m_stopped = true;
                    return;
                }
            }
        }
    }
}

bool CBlockingGraph::Build(const PlanProgress& progress)
{
    m_progress = &progress;
    m_stopped = false;
    const size_t n = m_scene.Size();
    m_restOverlaps.clear();
    m_restOverlapOf.assign(n, {});
    m_tests = 0;
    m_done = 0;
    m_step = n ? 1.0 / static_cast<double>(n * m_frames.size()) : 0;
    // Kept across all direction pairs, so a pair is tested at rest once; later directions read the
    // answer from m_restOverlapOf.
    std::set<std::pair<uint32_t, uint32_t>> restChecked;
    // One frame serves both directions of a pair, since spans that overlap along d also overlap
    // along its opposite.
    for (size_t k = 0; k + 1 < m_frames.size() && !m_stopped; k += 2) {
        const PlanFrame_t& f = m_frames[k];
        std::vector<std::array<double, 2>> sd(n), su(n), sv(n);
        for (size_t i = 0; i < n; ++i) {
            sd[i] = m_scene.Span(i, f.d);
            su[i] = m_scene.Span(i, f.u);
            sv[i] = m_scene.Span(i, f.v);
        }
        // Broad phase: footprints across d that overlap, by a sweep over u.
        std::vector<uint32_t> order(n);
        std::iota(order.begin(), order.end(), 0u);
        std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return su[a][0] < su[b][0]; });
        std::vector<std::vector<uint32_t>> ahead(n), behind(n);
        for (size_t a = 0; a < n; ++a) {
            const uint32_t i = order[a];
            // With the order sorted by lower end in u, the first body starting at or past the end
            // of i rules out those after it. Footprints that merely touch do not count.
            for (size_t b = a + 1; b < n && su[order[b]][0] < su[i][1]; ++b) {
                const uint32_t j = order[b];
                if (!(sv[i][0] < sv[j][1] && sv[j][0] < sv[i][1]))
                    continue;
                const bool alongD = sd[i][0] < sd[j][1] && sd[j][0] < sd[i][1];
                if (alongD) {
                    // Boxes that overlap: inner models that meet at rest cannot be judged.
                    const auto key = std::make_pair(std::min(i, j), std::max(i, j));
                    if (restChecked.insert(key).second && Meets(*m_scene.Inner(i), *m_scene.Inner(j))) {
                        m_restOverlaps.push_back(key);
                        m_restOverlapOf[i].push_back(j);
                        m_restOverlapOf[j].push_back(i);
                    }
                    if (OverlapsAtRest(i, j))
                        continue;
                }
                // Bodies whose spans along d overlap pass both this test and the next, since
                // either may block the other. With i at 0..10 and j at 20..30 only this one holds:
                // j is ahead of i, and i is behind j.
                if (sd[j][1] > sd[i][0]) {
                    ahead[i].push_back(j);
                    behind[j].push_back(i);
                }
                if (sd[i][1] > sd[j][0]) {
                    ahead[j].push_back(i);
                    behind[i].push_back(j);
                }
            }
        }
        // i moving along d meets j ahead, or j moving against d meets i: the same relative motion.
        std::vector<std::vector<uint32_t>> forward(n), backward(n);
        SweepPass(k, ahead, forward);
        SweepPass(k + 1, behind, backward);
        // Leaving before the merge keeps half-tested hits out of m_blockers, though earlier
        // direction pairs stay filled in.
        if (m_stopped)
            break;
        // A hit from either pass is entered for both bodies: j in forward[i] makes j block i along
        // k and i block j along k + 1. The sets drop pairs found twice and leave the blocker lists
        // in ascending order.
        std::vector<std::set<uint32_t>> plus(n), minus(n);
        for (size_t i = 0; i < n; ++i)
            for (uint32_t j : forward[i]) {
                plus[i].insert(j);
                minus[j].insert(static_cast<uint32_t>(i));
            }
        for (size_t j = 0; j < n; ++j)
            for (uint32_t i : backward[j]) {
                minus[j].insert(i);
                plus[i].insert(static_cast<uint32_t>(j));
            }
        for (size_t i = 0; i < n; ++i) {
            m_blockers[k][i].assign(plus[i].begin(), plus[i].end());
            m_blockers[k + 1][i].assign(minus[i].begin(), minus[i].end());
        }
    }
    // The pointer refers to the caller's progress object, so it must not outlast this call.
    m_progress = nullptr;
    return !m_stopped;
}
