#include "splinta/engine/autoexplode/ExplodePlanner.h"

#include "splinta/engine/autoexplode/ExplodeProof.h"

#include <Eigen/Eigenvalues>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <numeric>
#include <set>

namespace {

// A pair that came into each other makes the body that comes off first travel this much farther,
// up to this factor.
constexpr double kScaleStep = 1.5;
constexpr double kMostScale = 40.0;

// A principal axis closer than this to a world axis adds nothing (cosine of 10 degrees).
constexpr double kSameDirection = 0.985;

using Span = std::array<double, 2>;
struct FrameSpans {
    Span d, u, v;
};

class Planner {
public:
    Planner(const CPlanningScene& scene, const CBlockingGraph& graph, const PlanOptions_t& options,
            Plan_t& plan)
        : m_scene(scene), m_graph(graph), m_options(options), m_plan(plan),
          m_inner(scene.Size(), PlanVector::Zero()), m_final(scene.Size(), PlanVector::Zero()),
          m_way(scene.Size(), -1), m_require(scene.Size(), -1), m_scale(scene.Size(), 1.0),
          m_touching(TouchingPairs(scene))
    {
        const size_t n = scene.Size();
        m_spans.resize(graph.DirectionCount());
        for (size_t k = 0; k < graph.DirectionCount(); ++k) {
            const PlanFrame_t& f = graph.Frame(k);
            m_spans[k].resize(n);
            for (size_t i = 0; i < n; ++i)
                m_spans[k][i] = {scene.Span(i, f.d), scene.Span(i, f.u), scene.Span(i, f.v)};
        }
    }

    // Plans members around base; their displacements (relative to the group) go to m_inner, their
    // levels to the plan.
    void PlanGroup(const std::vector<size_t>& members, size_t base, size_t depth)
    {
        // Units: the members of one sub-assembly at this depth, or single bodies. The sub-assembly
        // holding the part that stays is opened: its members and sub-assemblies take part one level
        // further in, down to the part itself.
        std::vector<std::vector<size_t>> units;
        std::vector<size_t> unitDepth;
        std::function<void(const std::vector<size_t>&, size_t)> form = [&](const std::vector<size_t>& list,
                                                                           size_t d) {
            std::map<uint64_t, std::vector<size_t>> byKey;
            for (size_t b : list) {
                const auto& path = m_scene.Body(b).assemblyPath;
                byKey[m_options.unitsFirst && path.size() > d ? (uint64_t{1} << 32) | path[d] : uint64_t{b}]
                    .push_back(b);
            }
            for (auto& [key, group] : byKey) {
                if (group.size() > 1 && std::find(group.begin(), group.end(), base) != group.end()) {
                    form(group, d + 1);
                } else {
                    units.push_back(std::move(group));
                    unitDepth.push_back(d + 1);
                }
            }
        };
        form(members, depth);
        size_t count = units.size();
        std::vector<int> unitOfBody(m_scene.Size(), -1);
        int baseUnit = -1;
        for (size_t u = 0; u < count; ++u)
            for (size_t b : units[u]) {
                unitOfBody[b] = static_cast<int>(u);
                if (b == base)
                    baseUnit = static_cast<int>(u);
            }
        for (size_t u = 0; u < count; ++u)
            if (units[u].size() > 1)
                PlanGroup(units[u], Largest(units[u]), unitDepth[u]);

        // Groups removed together: single-body units of one part; a sub-assembly is its own group.
        std::vector<int> groupOf(count);
        {
            std::map<uint32_t, int> byPart;
            int next = 0;
            for (size_t u = 0; u < count; ++u) {
                if (units[u].size() == 1) {
                    auto [it, added] = byPart.try_emplace(m_scene.PartOf(units[u][0]), next);
                    next += added;
                    groupOf[u] = it->second;
                } else {
                    groupOf[u] = next++;
                }
            }
        }

        struct Removal {
            size_t unit;
            size_t direction;
            int round;
            int group;
        };
        std::vector<Removal> removals;
        std::vector<bool> remaining(count, true);
        int round = 0;
        const size_t directions = m_graph.DirectionCount();
        bool relaxed = false;
        for (;;) {
            bool waiting = false;
            std::map<int, std::vector<size_t>> groups;
            for (size_t u = 0; u < count; ++u)
                if (remaining[u] && static_cast<int>(u) != baseUnit)
                    groups[groupOf[u]].push_back(u);
            if (groups.empty())
                break;
            // Free directions of a unit: none of its bodies is blocked by a remaining body of
            // another unit outside its group.
            auto freeDirections = [&](size_t u) {
                std::vector<size_t> free;
                for (size_t k = 0; k < directions; ++k) {
                    bool blocked = false;
                    for (size_t b : units[u]) {
                        for (uint32_t j : m_graph.Blockers(k, b)) {
                            const int uj = unitOfBody[j];
                            if (uj >= 0 && uj != static_cast<int>(u) && remaining[uj] &&
                                groupOf[uj] != groupOf[u]) {
                                blocked = true;
                                break;
                            }
                        }
                        if (blocked)
                            break;
                    }
                    if (!blocked)
                        free.push_back(k);
                }
                // A body told to move parallel to one it slides in waits until one of the two ways
                // along that line is free.
                const int required = m_require[units[u].front()];
                if (required >= 0 && !relaxed) {
                    std::vector<size_t> along;
                    for (size_t k : free)
                        if (k / 2 == static_cast<size_t>(required) / 2)
                            along.push_back(k);
                    waiting = waiting || along.empty();
                    free = along;
                }
                return free;
            };
            PlanVector centre = Centre(units, remaining);
            std::vector<Removal> thisRound;
            bool splitAny = false;
            for (auto& [g, list] : groups) {
                std::vector<std::vector<size_t>> free(list.size());
                bool all = true, some = false;
                for (size_t m = 0; m < list.size(); ++m) {
                    free[m] = freeDirections(list[m]);
                    all = all && !free[m].empty();
                    some = some || !free[m].empty();
                }
                if (!all) {
                    if (some && list.size() > 1)
                        splitAny = true;
                    continue;
                }
                // Rank directions: freeing most members, then the way most bodies they touch went
                // before them (so that in a run where all move at once they slide apart, not
                // across), then most outward, then in candidate order.
                std::vector<bool> mark(count, false);
                for (size_t u : list)
                    mark[u] = true;
                const PlanVector groupCentre = Centre(units, mark);
                std::vector<size_t> frees(directions, 0);
                for (const auto& f : free)
                    for (size_t k : f)
                        ++frees[k];
                std::vector<size_t> partners(directions, 0);
                for (size_t u : list)
                    for (size_t b : units[u])
                        for (uint32_t t : m_touching[b]) {
                            const int ut = unitOfBody[t];
                            if (ut >= 0 && ut != static_cast<int>(u) && !remaining[ut] && m_way[t] >= 0)
                                ++partners[static_cast<size_t>(m_way[t])];
                        }
                std::vector<size_t> ranked(directions);
                std::iota(ranked.begin(), ranked.end(), 0);
                const double scale = std::max(m_scene.SceneBox().Diagonal(), 1e-12);
                auto outward = [&](size_t k) {
                    return std::round(m_graph.Frame(k).d.dot(groupCentre - centre) / scale * 1e3);
                };
                std::stable_sort(ranked.begin(), ranked.end(), [&](size_t a, size_t b) {
                    if (frees[a] != frees[b])
                        return frees[a] > frees[b];
                    if (partners[a] != partners[b])
                        return partners[a] > partners[b];
                    return outward(a) > outward(b);
                });
                for (size_t m = 0; m < list.size(); ++m)
                    for (size_t k : ranked)
                        if (std::find(free[m].begin(), free[m].end(), k) != free[m].end()) {
                            thisRound.push_back({list[m], k, round, g});
                            break;
                        }
            }
            if (thisRound.empty()) {
                if (waiting && !relaxed) {
                    relaxed = true;
                    continue;
                }
                // A sub-assembly that cannot come off whole comes apart where it is: its members
                // take part one by one.
                bool opened = false;
                for (size_t u = 0; u < count; ++u) {
                    if (!remaining[u] || static_cast<int>(u) == baseUnit || units[u].size() < 2)
                        continue;
                    std::vector<size_t> list;
                    list.swap(units[u]);
                    for (size_t b : list) {
                        m_inner[b] = PlanVector::Zero();
                        m_plan.bodies[b] = PlannedBody_t{};
                        m_way[b] = -1;
                    }
                    units[u] = {list.front()};
                    for (size_t k = 1; k < list.size(); ++k) {
                        unitOfBody[list[k]] = static_cast<int>(units.size());
                        units.push_back({list[k]});
                        unitDepth.push_back(unitDepth[u]);
                        remaining.push_back(true);
                        groupOf.push_back(0);
                    }
                    opened = true;
                }
                if (opened) {
                    count = units.size();
                    std::map<uint32_t, int> byPart;
                    int next = *std::max_element(groupOf.begin(), groupOf.end()) + 1;
                    for (size_t u = 0; u < count; ++u)
                        if (remaining[u] && units[u].size() == 1) {
                            auto [it, added] = byPart.try_emplace(m_scene.PartOf(units[u][0]), next);
                            next += added;
                            groupOf[u] = it->second;
                        }
                    continue;
                }
                if (splitAny) {
                    // Instances that cannot come off together come off one by one.
                    int next = *std::max_element(groupOf.begin(), groupOf.end()) + 1;
                    for (size_t u = 0; u < count; ++u)
                        if (remaining[u])
                            groupOf[u] = next++;
                    continue;
                }
                break;
            }
            for (const Removal& r : thisRound) {
                remaining[r.unit] = false;
                removals.push_back(r);
                for (size_t b : units[r.unit])
                    m_way[b] = static_cast<int>(r.direction);
            }
            relaxed = false;
            ++round;
        }

        // What could not come off stays, members and all.
        for (size_t u = 0; u < count; ++u)
            if (remaining[u] && static_cast<int>(u) != baseUnit)
                for (size_t b : units[u]) {
                    m_inner[b] = PlanVector::Zero();
                    m_plan.bodies[b].level.clear();
                    m_plan.bodies[b].stuck = true;
                }
        // The part that stays (and its unit) come apart last, inside it.
        if (baseUnit >= 0)
            for (size_t b : units[baseUnit])
                if (!m_plan.bodies[b].level.empty())
                    m_plan.bodies[b].level.insert(m_plan.bodies[b].level.begin(), round);

        // Distances, from the innermost removal outwards. Static members (the base unit, what
        // stays) are in place from the start.
        std::vector<size_t> placed;
        for (size_t u = 0; u < count; ++u)
            if (remaining[u] || static_cast<int>(u) == baseUnit)
                for (size_t b : units[u]) {
                    m_final[b] = m_inner[b];
                    placed.push_back(b);
                }
        std::stable_sort(removals.begin(), removals.end(), [&](const Removal& a, const Removal& b) {
            if (a.round != b.round)
                return a.round > b.round;
            if (a.group != b.group)
                return a.group < b.group;
            if (a.direction != b.direction)
                return a.direction < b.direction;
            return Lowest(units[a.unit], a.direction) < Lowest(units[b.unit], b.direction);
        });
        for (size_t first = 0; first < removals.size();) {
            size_t last = first + 1;
            while (last < removals.size() && removals[last].round == removals[first].round &&
                   removals[last].group == removals[first].group &&
                   removals[last].direction == removals[first].direction)
                ++last;
            // Instances moving one way share a distance, unless one is in another's way.
            const size_t k = removals[first].direction;
            bool apart = true;
            for (size_t a = first; a < last && apart; ++a)
                for (size_t b = first; b < last && apart; ++b)
                    if (a != b && Blocks(units[removals[a].unit], units[removals[b].unit], k))
                        apart = false;
            if (apart) {
                double distance = 0;
                for (size_t a = first; a < last; ++a)
                    distance = std::max(distance, Distance(units[removals[a].unit], k, placed) *
                                                      Scale(units[removals[a].unit]));
                for (size_t a = first; a < last; ++a)
                    Place(units[removals[a].unit], k, distance, removals[a].round, placed);
            } else {
                for (size_t a = first; a < last; ++a)
                    Place(units[removals[a].unit], k,
                          Distance(units[removals[a].unit], k, placed) * Scale(units[removals[a].unit]),
                          removals[a].round, placed);
            }
            first = last;
        }
    }

    // Starts a new attempt with what the last one taught: required ways and distance factors.
    void Reset(const std::vector<int>& require, const std::vector<double>& scale)
    {
        m_require = require;
        m_scale = scale;
        std::fill(m_inner.begin(), m_inner.end(), PlanVector::Zero());
        std::fill(m_final.begin(), m_final.end(), PlanVector::Zero());
        std::fill(m_way.begin(), m_way.end(), -1);
        for (PlannedBody_t& b : m_plan.bodies)
            b = PlannedBody_t{};
    }
    // The direction a body came off along last (-1 = it did not move).
    int Way(size_t b) const { return m_way[b]; }

    size_t Largest(const std::vector<size_t>& members) const
    {
        size_t best = members.front();
        for (size_t b : members)
            if (m_scene.Box(b).Volume() > m_scene.Box(best).Volume())
                best = b;
        return best;
    }

    const std::vector<PlanVector>& Inner() const { return m_inner; }

private:
    PlanVector Centre(const std::vector<std::vector<size_t>>& units, const std::vector<bool>& mark) const
    {
        PlanBox_t box{PlanVector::Constant(1e300), PlanVector::Constant(-1e300)};
        for (size_t u = 0; u < units.size(); ++u)
            if (mark[u])
                for (size_t b : units[u]) {
                    box.lo = box.lo.cwiseMin(m_scene.Box(b).lo);
                    box.hi = box.hi.cwiseMax(m_scene.Box(b).hi);
                }
        return box.lo.x() > box.hi.x() ? PlanVector::Zero() : PlanVector((box.lo + box.hi) / 2);
    }

    double Scale(const std::vector<size_t>& unit) const
    {
        double f = 1;
        for (size_t b : unit)
            f = std::max(f, m_scale[b]);
        return f;
    }

    double Lowest(const std::vector<size_t>& unit, size_t k) const
    {
        double lo = 1e300;
        for (size_t b : unit)
            lo = std::min(lo, m_spans[k][b].d[0] + m_inner[b].dot(m_graph.Frame(k).d));
        return lo;
    }

    bool Blocks(const std::vector<size_t>& a, const std::vector<size_t>& b, size_t k) const
    {
        for (size_t i : a)
            for (uint32_t j : m_graph.Blockers(k, i))
                if (std::find(b.begin(), b.end(), j) != b.end())
                    return true;
        return false;
    }

    // Spans of body b in frame k, moved by displacement.
    FrameSpans Moved(size_t k, size_t b, const PlanVector& displacement) const
    {
        const PlanFrame_t& f = m_graph.Frame(k);
        FrameSpans s = m_spans[k][b];
        const double dd = displacement.dot(f.d), du = displacement.dot(f.u), dv = displacement.dot(f.v);
        s.d = {s.d[0] + dd, s.d[1] + dd};
        s.u = {s.u[0] + du, s.u[1] + du};
        s.v = {s.v[0] + dv, s.v[1] + dv};
        return s;
    }

    // How far the unit must travel along k to pass, with the gap to spare, every placed body that
    // lies across its way.
    double Distance(const std::vector<size_t>& unit, size_t k, const std::vector<size_t>& placed) const
    {
        const double gap = m_plan.gap;
        double distance = gap;
        for (size_t m : unit) {
            const FrameSpans e = Moved(k, m, m_inner[m]);
            for (size_t p : placed) {
                // Bodies that touched end apart by the gap; the others need only not be met.
                const bool touched =
                    std::find(m_touching[m].begin(), m_touching[m].end(), p) != m_touching[m].end();
                const double g = touched ? gap : 0.0;
                const FrameSpans f = Moved(k, p, m_final[p]);
                if (f.u[0] >= e.u[1] + g || e.u[0] >= f.u[1] + g || f.v[0] >= e.v[1] + g ||
                    e.v[0] >= f.v[1] + g)
                    continue;
                if (f.d[1] <= e.d[0] - g)
                    continue;
                distance = std::max(distance, f.d[1] - e.d[0] + gap);
            }
        }
        return distance;
    }

    void Place(const std::vector<size_t>& unit, size_t k, double distance, int round,
               std::vector<size_t>& placed)
    {
        const PlanVector move = m_graph.Frame(k).d * distance;
        for (size_t b : unit) {
            m_inner[b] += move;
            m_final[b] = m_inner[b];
            auto& level = m_plan.bodies[b].level;
            level.insert(level.begin(), round);
            placed.push_back(b);
        }
    }

    const CPlanningScene& m_scene;
    const CBlockingGraph& m_graph;
    const PlanOptions_t& m_options;
    Plan_t& m_plan;
    std::vector<PlanVector> m_inner;
    // Where each placed body ends, relative to the group being planned.
    std::vector<PlanVector> m_final;
    std::vector<int> m_way;
    std::vector<int> m_require;
    std::vector<double> m_scale;
    std::vector<std::vector<uint32_t>> m_touching;
    std::vector<std::vector<FrameSpans>> m_spans;
};

} // namespace

std::vector<int> Plan_t::LevelRanks() const
{
    // A straight move cannot first carry a member with its sub-assembly and then take it further:
    // the run's level of a body is the round of its outermost unit, and a sub-assembly's members
    // part from each other while it comes off.
    std::set<int> distinct;
    for (const PlannedBody_t& b : bodies)
        if (!b.level.empty())
            distinct.insert(b.level.front());
    std::vector<int> ranks(bodies.size(), -1);
    for (size_t i = 0; i < bodies.size(); ++i)
        if (!bodies[i].level.empty())
            ranks[i] =
                static_cast<int>(std::distance(distinct.begin(), distinct.find(bodies[i].level.front())));
    return ranks;
}

std::vector<PlanVector> CandidateDirections(const CPlanningScene& scene, bool principalAxes)
{
    std::vector<PlanVector> directions = {PlanVector::UnitZ(), PlanVector::UnitX(), PlanVector::UnitY()};
    if (!principalAxes)
        return directions;
    PlanVector mean = PlanVector::Zero();
    size_t count = 0;
    for (size_t i = 0; i < scene.Size(); ++i)
        for (const auto& v : scene.Body(i).mesh.vertices) {
            mean += PlanVector(v[0], v[1], v[2]);
            ++count;
        }
    if (count < 4)
        return directions;
    mean /= static_cast<double>(count);
    Eigen::Matrix3d covariance = Eigen::Matrix3d::Zero();
    for (size_t i = 0; i < scene.Size(); ++i)
        for (const auto& v : scene.Body(i).mesh.vertices) {
            const PlanVector p = PlanVector(v[0], v[1], v[2]) - mean;
            covariance += p * p.transpose();
        }
    Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d> eig(covariance);
    for (int c = 2; c >= 0; --c) {
        const PlanVector axis = eig.eigenvectors().col(c).normalized();
        bool known = false;
        for (const PlanVector& d : directions)
            known = known || std::abs(axis.dot(d)) > kSameDirection;
        if (!known)
            directions.push_back(axis);
    }
    return directions;
}

Plan_t PlanExplosion(const CPlanningScene& scene, const PlanOptions_t& options, const PlanProgress& progress)
{
    Plan_t plan;
    const size_t n = scene.Size();
    plan.bodies.resize(n);
    plan.directions = CandidateDirections(scene, options.principalAxes);
    plan.gap = std::max(options.gapShare, 0.0) * scene.SceneBox().Diagonal();
    if (n == 0)
        return plan;
    CBlockingGraph graph(scene, plan.directions);
    if (!graph.Build(progress)) {
        plan.cancelled = true;
        return plan;
    }
    plan.sweepTests = graph.Tests();
    plan.restOverlaps = graph.RestOverlaps();

    Planner planner(scene, graph, options, plan);
    std::vector<size_t> all(n);
    std::iota(all.begin(), all.end(), size_t{0});
    plan.base = options.base >= 0 && static_cast<size_t>(options.base) < n
                    ? options.base
                    : static_cast<int>(planner.Largest(all));
    // Each attempt is proved; a pair that came into each other teaches the next attempt: the later
    // body follows the way of the earlier one, or, where it already does or cannot, the earlier one
    // travels farther, so that when all move at once it is clear before the other has moved much.
    std::vector<int> require(n, -1);
    std::vector<double> scale(n, 1.0);
    std::set<std::pair<size_t, int>> tried;
    for (int attempt = 0;; ++attempt) {
        planner.Reset(require, scale);
        planner.PlanGroup(all, static_cast<size_t>(plan.base), 0);
        plan.stuck.clear();
        std::vector<PlanVector> displacements(n);
        for (size_t i = 0; i < n; ++i) {
            if (plan.bodies[i].stuck) {
                plan.bodies[i].displacement = PlanVector::Zero();
                plan.stuck.push_back(i);
            } else {
                plan.bodies[i].displacement = planner.Inner()[i];
            }
            displacements[i] = plan.bodies[i].displacement;
        }
        plan.attempts = attempt + 1;
        if (attempt >= options.repairs)
            break;
        const std::vector<int> ranks = plan.LevelRanks();
        ProofResult_t proof = ProveRun(scene, displacements, ranks, RunMode_t::Simultaneous, plan.gap);
        if (proof.clashes.empty())
            proof = ProveRun(scene, displacements, ranks, RunMode_t::Steps, plan.gap);
        if (proof.Passed())
            break;
        std::set<std::pair<uint32_t, uint32_t>> pairs;
        for (const auto& c : proof.clashes)
            pairs.insert({c.a, c.b});
        for (const auto& c : proof.tooClose)
            pairs.insert({c.a, c.b});
        bool changed = false;
        std::set<size_t> taught; // bodies given a way in this round of teaching
        for (auto [a, b] : pairs) {
            // x comes off first (or travels farther at the same level), y after it.
            size_t x = a, y = b;
            const bool swap = ranks[a] < 0 ||
                              (ranks[b] >= 0 &&
                               (ranks[b] < ranks[a] ||
                                (ranks[b] == ranks[a] && displacements[b].norm() > displacements[a].norm())));
            if (swap)
                std::swap(x, y);
            if (ranks[x] < 0)
                continue;
            const int way = planner.Way(x);
            if (ranks[y] >= 0 && way >= 0 && planner.Way(y) / 2 != way / 2) {
                if (tried.insert({y, way / 2}).second) {
                    require[y] = way;
                    taught.insert(y);
                    changed = true;
                }
                if (taught.count(y))
                    continue;
            }
            if (scale[x] < kMostScale) {
                scale[x] *= kScaleStep;
                changed = true;
            }
        }
        if (!changed)
            break;
    }
    return plan;
}
