// Sketch > Polyline: a path drawn by picking its points in the view, with the snaps and the typed
// "x, y, z" that every pick has; Escape (or a right click) ends it. The polyline lies in the plane
// through its first three points that are not on one line (points off it are put onto it), or in
// the standard plane of its points when they all lie on one line; it is one undo step. Sketch >
// Move vertex and Delete vertex change a polyline afterwards: pick the polyline, then (near) the
// vertex, then its new place; each is one undo step.
#pragma once

#include "host/core/Entity.h"
#include "host/core/Geometry.h"

#include <QObject>
#include <optional>
#include <vector>

class QMenu;

namespace ostrana {

class HostWindow;

class SketchTool : public QObject {
    Q_OBJECT
public:
    // Adds Sketch > Polyline to the menu.
    SketchTool(HostWindow& window, QMenu* sketch);

    // Runs the sketch; the new polyline's handle, or 0 when fewer than two points were given. With
    // tangentArcs every segment after the first is an arc that leaves its start along the way the
    // segment before arrived (Sketch > Polyline with arcs).
    uint32_t DrawPolyline(bool tangentArcs = false);

    // Gives the segments after the first the arc heights (the polyline's "h": the signed distance
    // from the chord's middle to the arc's, positive to the right of the chord) of tangent arcs. A
    // point straight behind the way it arrives gets a straight segment.
    static void MakeTangentArcs(std::vector<PolyVertex>& vertices);

    // Moves or deletes a vertex of a polyline the user picks; false when cancelled or refused (a
    // polyline keeps two vertices at least).
    bool MoveVertex();
    bool DeleteVertex();

    // The index of the polyline's vertex nearest to the world point, -1 for none.
    static int NearestVertex(const Entity& polyline, const Vec3& world);

    // The plane a polyline through the points lies in (entity plane to world), and the points in
    // it. Null when the points hold fewer than two distinct ones.
    static std::optional<Mat4> PlaneThrough(const std::vector<Vec3>& points);
    static std::vector<PolyVertex> InPlane(const std::vector<Vec3>& points, const Mat4& plane);

private:
    // The polyline and the vertex the user picks; null when cancelled.
    Entity* PickVertex(const QString& what, int& vertex);

    HostWindow& m_window;
};

} // namespace ostrana
