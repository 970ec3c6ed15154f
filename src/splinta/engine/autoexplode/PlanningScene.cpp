/*
 * Turns the bodies' meshes into collision models and answers the geometric questions that planning
 * and proof ask. The constructor measures the boxes first, because the clearance depends on the
 * whole scene's size, then builds two models for each body, one exact and one drawn in by the
 * clearance, and last numbers equal parts. Queries take offsets from rest instead of moving the
 * models: NearPairs picks candidates by their boxes, and ModelsMeet and ModelDistance then decide
 * on the triangles.
 */
#include "splinta/engine/autoexplode/PlanningScene.h"

#include <Eigen/Eigenvalues>
#include <fcl/narrowphase/collision.h>
#include <fcl/narrowphase/distance.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <tuple>

namespace {
// The clearance by which inner models are drawn in: this share of the scene's size, and never more
// than this share of a body's thinnest side.
constexpr double kClearanceShare = 1e-3;
constexpr double kThinShare = 0.1;

double Rounded(double v, double scale)
{
    // Rounds to steps of a hundred-thousandth of the scale, so that small numeric differences
    // between placements of one part mostly vanish: 0.5 at scale 10000 becomes 5.
    return scale > 0 ? std::round(v / scale * 1e5) : 0.0;
}
} // namespace

CPlanningScene::CPlanningScene(std::vector<PlanBody_t> bodies) : m_bodies(std::move(bodies))
{
    const size_t n = m_bodies.size();
    m_boxes.resize(n);
    m_exact.resize(n);
    m_inner.resize(n);
    m_innerVertices.resize(n);
    m_triangles.resize(n);
    m_clearance.assign(n, 0.0);
    bool first = true;
    for (size_t i = 0; i < n; ++i) {
        PlanBox_t& b = m_boxes[i];
        // Starts inside out, so the first vertex sets both corners.
        b.lo = PlanVector::Constant(1e300);
        b.hi = PlanVector::Constant(-1e300);
        for (const auto& v : m_bodies[i].mesh.vertices) {
            const PlanVector p(v[0], v[1], v[2]);
            b.lo = b.lo.cwiseMin(p);
            b.hi = b.hi.cwiseMax(p);
        }
        if (m_bodies[i].mesh.vertices.empty())
            b = PlanBox_t{};
        // An empty body keeps its place in the arrays but must not stretch the scene's box, which
        // would change the clearance for the rest.
        if (m_bodies[i].mesh.vertices.empty())
            continue;
        if (first) {
            m_sceneBox = b;
            first = false;
        } else {
            m_sceneBox.lo = m_sceneBox.lo.cwiseMin(b.lo);
            m_sceneBox.hi = m_sceneBox.hi.cwiseMax(b.hi);
        }
    }
    const double clearance = kClearanceShare * m_sceneBox.Diagonal();
    // The thin-side limit keeps a plate from being turned inside out: in a scene with diagonal
    // 1000 the clearance is 1, but a plate 2 thick is drawn in by only 0.2 from each side.
    for (size_t i = 0; i < n; ++i)
        BuildModels(i, std::min(clearance, kThinShare * (m_boxes[i].hi - m_boxes[i].lo).minCoeff()));
    NumberParts();
}

// Fills the body's triangles, inner vertices, clearance and both models. The two models share
// their triangle list and differ only in where the vertices lie.
void CPlanningScene::BuildModels(size_t i, double clearance)
{
    const ReducedMesh_t& mesh = m_bodies[i].mesh;
    std::vector<PlanVector> vertices;
    vertices.reserve(mesh.vertices.size());
    for (const auto& v : mesh.vertices)
        vertices.emplace_back(v[0], v[1], v[2]);
    std::vector<fcl::Triangle>& triangles = m_triangles[i];
    triangles.clear();
    for (const auto& t : mesh.triangles)
        triangles.emplace_back(t[0], t[1], t[2]);

    // Area-weighted vertex normals; the sign of the enclosed volume says which way is out, so a
    // mesh wound the other way is drawn in as well.
    std::vector<PlanVector> normals(vertices.size(), PlanVector::Zero());
    double volume = 0;
    for (const auto& t : mesh.triangles) {
        const PlanVector &a = vertices[t[0]], &b = vertices[t[1]], &c = vertices[t[2]];
        // Left unnormalised on purpose: its length is twice the triangle's area, so large faces
        // weigh more in the vertex normals.
        const PlanVector n = (b - a).cross(c - a);
        for (uint32_t k : t)
            normals[k] += n;
        // Six times the signed volume of the tetrahedron to the origin; only the sign of the sum
        // is used, so the factor does not matter.
        volume += a.dot(b.cross(c));
    }
    const double out = volume < 0 ? -1.0 : 1.0;
    std::vector<PlanVector>& inner = m_innerVertices[i];
    inner = vertices;
    for (size_t k = 0; k < inner.size(); ++k) {
        const double len = normals[k].norm();
        // Dividing by len makes the move exactly the clearance long. A vertex without triangles,
        // or whose normals cancel out, stays where it is.
        if (len > 0)
            inner[k] -= normals[k] * (out * clearance / len);
    }
    m_clearance[i] = clearance;

    auto build = [&](const std::vector<PlanVector>& v) {
        auto model = std::make_shared<PlanModel>();
        model->beginModel(static_cast<int>(triangles.size()), static_cast<int>(v.size()));
        // A body without triangles still gets a model, with a triangle count of 0, which
        // ModelsMeet and ModelDistance check before they query it.
        if (!triangles.empty())
            model->addSubModel(v, triangles);
        model->endModel();
        return model;
    };
    m_exact[i] = build(vertices);
    m_inner[i] = build(inner);
}

void CPlanningScene::NumberParts()
{
    // Bodies the host names as instances of one part share its number; the others are compared by
    // what a placement does not change: triangle and vertex counts, area and principal moments.
    const double scale = std::max(m_sceneBox.Diagonal(), 1e-12);
    using Signature = std::tuple<size_t, size_t, double, double, double, double>;
    std::map<Signature, uint32_t> bySignature;
    // Kept apart from the signatures but drawing on the same counter, so a body named by the host
    // does not share a number with one matched by shape.
    std::map<uint32_t, uint32_t> byHostKey;
    m_partOf.assign(m_bodies.size(), 0);
    uint32_t next = 1;
    for (size_t i = 0; i < m_bodies.size(); ++i) {
        const PlanBody_t& body = m_bodies[i];
        if (body.partKey != 0) {
            auto [it, added] = byHostKey.try_emplace(body.partKey, next);
            // added is 1 only for a key not seen before, so a number is used up only when it is
            // given out.
            next += added;
            m_partOf[i] = it->second;
            continue;
        }
        if (body.extentOnly || body.mesh.vertices.empty()) {
            // Without a real mesh there is nothing to compare, so the body becomes a part of its
            // own.
            m_partOf[i] = next++;
            continue;
        }
        double area = 0;
        PlanVector centre = PlanVector::Zero();
        for (const auto& v : body.mesh.vertices)
            centre += PlanVector(v[0], v[1], v[2]);
        centre /= static_cast<double>(body.mesh.vertices.size());
        Eigen::Matrix3d moments = Eigen::Matrix3d::Zero();
        for (const auto& v : body.mesh.vertices) {
            const PlanVector p = PlanVector(v[0], v[1], v[2]) - centre;
            // Measured from the centre, the sum does not depend on where the body stands; its
            // eigenvalues do not depend on how it is turned either.
            moments += p * p.transpose();
        }
        for (const auto& t : body.mesh.triangles) {
            const auto &a = body.mesh.vertices[t[0]], &b = body.mesh.vertices[t[1]],
                       &c = body.mesh.vertices[t[2]];
            area += (PlanVector(b[0] - a[0], b[1] - a[1], b[2] - a[2]))
                        .cross(PlanVector(c[0] - a[0], c[1] - a[1], c[2] - a[2]))
                        .norm();
        }
        // The solver returns the eigenvalues in increasing order, so the same part turned another
        // way gives them in the same places.
        Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d> eig(moments /
                                                           static_cast<double>(body.mesh.vertices.size()));
        const PlanVector ev = eig.eigenvalues();
        // Area and moments both grow with the square of length, hence the squared scale. The area
        // is in fact doubled, the same for each body, so comparing still works.
        const Signature s{body.mesh.triangles.size(),    body.mesh.vertices.size(),
                          Rounded(area, scale * scale),  Rounded(ev[0], scale * scale),
                          Rounded(ev[1], scale * scale), Rounded(ev[2], scale * scale)};
        auto [it, added] = bySignature.try_emplace(s, next);
        next += added;
        m_partOf[i] = it->second;
    }
}

// The interval the body covers along the axis at rest, in units of the axis's length, so only a
// unit axis gives true distances. A body without vertices gives {0, 0}.
std::array<double, 2> CPlanningScene::Span(size_t i, const PlanVector& axis) const
{
    double lo = 1e300, hi = -1e300;
    for (const auto& v : m_bodies[i].mesh.vertices) {
        const double s = v[0] * axis[0] + v[1] * axis[1] + v[2] * axis[2];
        lo = std::min(lo, s);
        hi = std::max(hi, s);
    }
    if (lo > hi)
        return {0, 0};
    return {lo, hi};
}

namespace {
fcl::Transform3d Shifted(const PlanVector& by)
{
    fcl::Transform3d t = fcl::Transform3d::Identity();
    t.translation() = by;
    return t;
}
} // namespace

// Tests surfaces, not solids: a body lying wholly inside another's hollow without crossing its
// triangles does not meet it. The default request is enough, since only whether there is a contact
// matters, not how many.
bool ModelsMeet(const PlanModel& a, const PlanVector& at, const PlanModel& b, const PlanVector& bt)
{
    if (a.num_tris == 0 || b.num_tris == 0)
        return false;
    fcl::CollisionRequestd request;
    fcl::CollisionResultd result;
    fcl::collide(&a, Shifted(at), &b, Shifted(bt), request, result);
    return result.isCollision();
}

double ModelDistance(const PlanModel& a, const PlanVector& at, const PlanModel& b, const PlanVector& bt)
{
    // A body without triangles is as good as infinitely far away, so it passes comparisons with a
    // gap or tolerance.
    if (a.num_tris == 0 || b.num_tris == 0)
        return 1e300;
    fcl::DistanceRequestd request;
    fcl::DistanceResultd result;
    fcl::distance(&a, Shifted(at), &b, Shifted(bt), request, result);
    return result.min_distance;
}

// The largest clearance of the bodies, so one tolerance serves all pairs; 0 for a scene without
// bodies.
double CPlanningScene::TouchTolerance() const
{
    double touch = 0;
    for (double c : m_clearance)
        touch = std::max(touch, c);
    return touch;
}

// Sweeps along x over the boxes, so only bodies overlapping there are compared further. offsets
// needs an entry for each body. Both boxes grow by the margin, so with margin 1 a pair 1.5 apart
// is still listed; callers that need the true distance must measure it.
std::vector<std::pair<uint32_t, uint32_t>> CPlanningScene::NearPairs(const std::vector<PlanVector>& offsets,
                                                                     double margin) const
{
    const size_t n = Size();
    std::vector<PlanBox_t> boxes(n);
    for (size_t i = 0; i < n; ++i) {
        boxes[i].lo = m_boxes[i].lo + offsets[i] - PlanVector::Constant(margin);
        boxes[i].hi = m_boxes[i].hi + offsets[i] + PlanVector::Constant(margin);
    }
    std::vector<uint32_t> order(n);
    std::iota(order.begin(), order.end(), 0u);
    std::sort(order.begin(), order.end(),
              [&](uint32_t a, uint32_t b) { return boxes[a].lo.x() < boxes[b].lo.x(); });
    std::vector<std::pair<uint32_t, uint32_t>> pairs;
    for (size_t a = 0; a < n; ++a) {
        const PlanBox_t& p = boxes[order[a]];
        // The boxes are sorted by their lower x, so the first one that starts beyond p ends the
        // search for p.
        for (size_t b = a + 1; b < n && boxes[order[b]].lo.x() <= p.hi.x(); ++b) {
            const PlanBox_t& q = boxes[order[b]];
            // The smaller index goes first whatever the sweep order, so that a pair found at one
            // set of offsets can be looked up among pairs found at another, as ProveRun does.
            if (p.lo.y() <= q.hi.y() && q.lo.y() <= p.hi.y() && p.lo.z() <= q.hi.z() && q.lo.z() <= p.hi.z())
                pairs.emplace_back(std::min(order[a], order[b]), std::max(order[a], order[b]));
        }
    }
    return pairs;
}

// For each body, the bodies closer to it at rest than the tolerance. The relation is entered both
// ways, and since NearPairs lists a pair once, no neighbour appears twice.
std::vector<std::vector<uint32_t>> TouchingPairs(const CPlanningScene& scene)
{
    std::vector<std::vector<uint32_t>> touching(scene.Size());
    const std::vector<PlanVector> rest(scene.Size(), PlanVector::Zero());
    const double touch = scene.TouchTolerance();
    for (const auto& [a, b] : scene.NearPairs(rest, touch))
        if (ModelDistance(*scene.Exact(a), rest[a], *scene.Exact(b), rest[b]) < touch) {
            touching[a].push_back(b);
            touching[b].push_back(a);
        }
    return touching;
}
