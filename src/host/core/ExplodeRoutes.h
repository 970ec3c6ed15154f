// Explode lines: thin trails from where a body sits to where it is shown exploded. The host keeps,
// for every body of a dynamic-loop run, the displacements it was drawn at, in order, so that a body
// that travels along a curved path gets a curved line rather than a chord. Going back onto the route
// already taken (the slider dragged back, the run restarting at 0 %) cuts the route there, so a
// route always leads from the rest position to the current one.
//
//   host.SetKeepRoutes(true);                 // the desktop host keeps them; tests ask for it
//   ... a run ...
//   auto lines = RunExplodeLines(host, ExplodeLineThreshold(host.GetDrawing().GetCamera()));
#pragma once

#include "host/core/Geometry.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace ostrana {

class Drawing;
class Host;
struct Camera;
struct WorkView;

struct ExplodeLine {
    uint64_t serial = 0;
    std::vector<Vec3> points; // world points: the body's reference at rest first, where it is drawn last
};

class ExplodeRoutes {
public:
    void Clear() { m_routes.clear(); }
    // One frame: the body was drawn at this displacement from its placement.
    void Record(uint64_t serial, const Vec3& displacement);
    // Extends a route (displacements, empty or (0, 0, 0) first) by a finite displacement.
    static void Extend(std::vector<Vec3>& route, const Vec3& displacement);
    // The displacements of the body's route, (0, 0, 0) first; nullptr when it was never drawn.
    const std::vector<Vec3>* Route(uint64_t serial) const;
    // Gives every displaced body of a work view just made the route it took to where the view shows
    // it, in world points (the drawing's entities stand where the view shows them).
    void AttachTo(WorkView& view, const Drawing& drawing) const;

    // Longest route kept: a run has 100 percentages, so this is reached only by odd modules.
    static constexpr size_t MaxPoints = 4096;

private:
    std::unordered_map<uint64_t, std::vector<Vec3>> m_routes;
};

// Lines shorter than this are left out: 1 % of the height of the world the camera shows.
double ExplodeLineThreshold(const Camera& camera);
// The lines of the bodies the host draws displaced now (during a run), shortest left out.
std::vector<ExplodeLine> RunExplodeLines(const Host& host, double minLength);
// The lines of a work view's picture: each displaced body from its place in the drawing (or the
// start of the route it was given) to where the view shows it.
std::vector<ExplodeLine> WorkViewExplodeLines(const Drawing& drawing, const WorkView& view, double minLength);

} // namespace ostrana
