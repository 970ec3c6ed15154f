#pragma once
// CPlanningScene: the bodies an automatic explosion works on, in world coordinates, each as two
// collision models: its surface as given (reduced to a budget of triangles), and the same surface
// drawn in by a small clearance. Bodies that merely touch at rest (a face on a face, a shaft in its
// bore) are apart once drawn in, so the inner models tell real blocking from resting contact.
// The scene owns its models; it is built once and only read afterwards.
#include "splinta/engine/autoexplode/MeshReducer.h"

#include <fcl/geometry/bvh/BVH_model.h>
#include <fcl/math/bv/OBBRSS.h>

#include <Eigen/Core>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using PlanVector = Eigen::Vector3d;
using PlanModel = fcl::BVHModel<fcl::OBBRSSd>;

// One body as the planner gets it.
struct PlanBody_t {
    std::string name;
    ReducedMesh_t mesh;                 // world coordinates
    uint32_t partKey = 0;               // one nonzero value for the instances of a part; 0 = unknown
    std::vector<uint32_t> assemblyPath; // the sub-assemblies that hold it, outermost first
    bool extentOnly = false;            // the mesh is only the body's extent
};

// An axis-aligned box.
struct PlanBox_t {
    PlanVector lo{0, 0, 0}, hi{0, 0, 0};
    double Diagonal() const { return (hi - lo).norm(); }
    double Volume() const { return (hi - lo).prod(); }
};

class CPlanningScene {
public:
    explicit CPlanningScene(std::vector<PlanBody_t> bodies);
    CPlanningScene(const CPlanningScene&) = delete;
    CPlanningScene& operator=(const CPlanningScene&) = delete;

    size_t Size() const { return m_bodies.size(); }
    const PlanBody_t& Body(size_t i) const { return m_bodies[i]; }
    const PlanBox_t& Box(size_t i) const { return m_boxes[i]; }
    const PlanBox_t& SceneBox() const { return m_sceneBox; }
    // The surface as given, and drawn in by Clearance (i).
    const std::shared_ptr<PlanModel>& Exact(size_t i) const { return m_exact[i]; }
    const std::shared_ptr<PlanModel>& Inner(size_t i) const { return m_inner[i]; }
    const std::vector<PlanVector>& InnerVertices(size_t i) const { return m_innerVertices[i]; }
    const std::vector<fcl::Triangle>& Triangles(size_t i) const { return m_triangles[i]; }
    // How far body i's inner model lies inside its surface (at most).
    double Clearance(size_t i) const { return m_clearance[i]; }
    // Bodies that are instances of one part share a number; every other body has one of its own.
    uint32_t PartOf(size_t i) const { return m_partOf[i]; }
    // Models closer than this touch (the largest clearance).
    double TouchTolerance() const;
    // Pairs (lower index first) whose boxes, moved by offsets and grown by margin, overlap.
    std::vector<std::pair<uint32_t, uint32_t>> NearPairs(const std::vector<PlanVector>& offsets,
                                                         double margin) const;
    // Lowest and highest value of (vertex . axis) over body i's surface.
    std::array<double, 2> Span(size_t i, const PlanVector& axis) const;

private:
    void BuildModels(size_t i, double clearance);
    void NumberParts();

    std::vector<PlanBody_t> m_bodies;
    std::vector<PlanBox_t> m_boxes;
    PlanBox_t m_sceneBox;
    std::vector<std::shared_ptr<PlanModel>> m_exact, m_inner;
    std::vector<std::vector<PlanVector>> m_innerVertices;
    std::vector<std::vector<fcl::Triangle>> m_triangles;
    std::vector<double> m_clearance;
    std::vector<uint32_t> m_partOf;
};

// Whether two models meet, each moved by its offset; and how far apart they are (0 when they meet).
bool ModelsMeet(const PlanModel& a, const PlanVector& at, const PlanModel& b, const PlanVector& bt);
double ModelDistance(const PlanModel& a, const PlanVector& at, const PlanModel& b, const PlanVector& bt);
// For each body, the bodies whose surfaces touch (or overlap) it at rest.
std::vector<std::vector<uint32_t>> TouchingPairs(const CPlanningScene& scene);
