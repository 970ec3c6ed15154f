/*
 * Lets the user draw polylines and move or delete their vertices by picking in the view. A new
 * path is gathered as world points, PlaneThrough finds a plane for them, InPlane turns them into
 * plane coordinates, and MakeTangentArcs may then bend the segments. Edits open the journal only
 * after the last pick and the checks, so a cancelled one leaves no undo step. After a change the
 * window is told through DrawingChanged.
 */
#include "host/app/SketchTool.h"

#include "host/app/HostWindow.h"
#include "host/app/ViewInteraction.h"

#include <QMenu>
#include <QStatusBar>
#include <cmath>

namespace ostrana {

namespace {

constexpr double Tolerance = 0.0001; // the drawing's distance tolerance

// In a plane's matrix columns 0 and 1 are its x and y directions and column 3 is its origin.
Vec3 Column(const Mat4& m, int c)
{
    return {m.m[0][c], m.m[1][c], m.m[2][c]};
}

} // namespace

// The window is the QObject parent and so deletes the tool; the actions name the tool as context,
// which ends their connections with it.
SketchTool::SketchTool(HostWindow& window, QMenu* sketch) : QObject(&window), m_window(window)
{
    sketch->addAction(tr("&Polyline"), this, [this] { DrawPolyline(false); });
    sketch->addAction(tr("Polyline with &arcs"), this, [this] { DrawPolyline(true); });
    sketch->addAction(tr("&Move vertex"), this, [this] { MoveVertex(); });
    sketch->addAction(tr("&Delete vertex"), this, [this] { DeleteVertex(); });
}

// Distances are measured in the world, after placing the vertices. Of equally near ones the lowest
// index wins.
int SketchTool::NearestVertex(const Entity& polyline, const Vec3& world)
{
    int nearest = -1;
    double best = 0;
    for (size_t i = 0; i < polyline.vertices.size(); ++i) {
        const PolyVertex& v = polyline.vertices[i];
        const double d = (polyline.placement.Apply(Vec2{v.x, v.y}) - world).Length();
        if (nearest < 0 || d < best)
            nearest = static_cast<int>(i), best = d;
    }
    return nearest;
}

// Asks for the polyline, then for a point near the vertex. When the result is not null, vertex
// holds a valid index.
Entity* SketchTool::PickVertex(const QString& what, int& vertex)
{
    if (m_window.Busy())
        return nullptr;
    ViewInteraction& user = m_window.GetInteraction();
    Drawing& d = m_window.GetHost().GetDrawing();
    const uint32_t handle = user.PickEntity(d, TypeMask{1u << type::Polyline, 0});
    if (handle == 0)
        return nullptr;
    const std::optional<Vec3> near = user.PickPointFor(what);
    // Looked up after the second pick, so that the pointer handed back was not held while waiting
    // for the user.
    Entity* e = d.Find(handle);
    if (!near || !e || (vertex = NearestVertex(*e, *near)) < 0)
        return nullptr;
    return e;
}

bool SketchTool::MoveVertex()
{
    int vertex = -1;
    Entity* e = PickVertex(tr("Pick the vertex to move, or type x, y, z near it (Escape to cancel)"), vertex);
    if (!e)
        return false;
    // The serial is kept across the next pick, not the pointer: the entity is found afresh
    // afterwards, and the move is dropped if it is gone.
    const uint64_t serial = e->serial;
    const std::optional<Vec3> to = m_window.GetInteraction().PickPointFor(
        tr("Pick the vertex's new place, or type x, y, z (Escape to cancel)"));
    Host& host = m_window.GetHost();
    e = host.GetDrawing().FindSerial(serial);
    if (!to || !e)
        return false;
    host.Journal().BeginCommand("Move polyline vertex");
    host.Journal().Touch(host.GetDrawing(), serial);
    // Into the polyline's plane: a place off it is put onto it.
    const std::vector<PolyVertex> in = InPlane({*to}, e->placement);
    e->vertices[static_cast<size_t>(vertex)].x = in[0].x;
    e->vertices[static_cast<size_t>(vertex)].y = in[0].y;
    host.Journal().EndCommand();
    m_window.DrawingChanged();
    return true;
}

bool SketchTool::DeleteVertex()
{
    int vertex = -1;
    Entity* e =
        PickVertex(tr("Pick the vertex to delete, or type x, y, z near it (Escape to cancel)"), vertex);
    if (!e)
        return false;
    // Refused before the journal is opened, so no empty undo step is left.
    if (e->vertices.size() <= 2) {
        m_window.statusBar()->showMessage(tr("A polyline keeps two vertices at least"), 5000);
        return false;
    }
    Host& host = m_window.GetHost();
    host.Journal().BeginCommand("Delete polyline vertex");
    host.Journal().Touch(host.GetDrawing(), e->serial);
    e->vertices.erase(e->vertices.begin() + vertex);
    host.Journal().EndCommand();
    m_window.DrawingChanged();
    return true;
}

std::optional<Mat4> SketchTool::PlaneThrough(const std::vector<Vec3>& points)
{
    if (points.empty())
        return std::nullopt;
    const Vec3 origin = points[0];
    std::optional<Vec3> along;
    for (const Vec3& p : points) {
        const Vec3 d = p - origin;
        // Points on top of the first are passed over until one gives a direction.
        if (!along) {
            if (d.Length() > Tolerance)
                along = d;
            continue;
        }
        // The first point off the line through the first two gives the plane.
        if (along->Normalised().Cross(d).Length() > Tolerance)
            return Mat4::Frame(origin, *along, d);
    }
    if (!along)
        return std::nullopt;
    // All on one line: the standard plane that holds the line best (XY, then XZ, then YZ).
    const Vec3 a = along->Normalised();
    const Vec3 normals[] = {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}};
    // Takes the first normal that is not parallel to the line. The second axis, n cross a, is
    // square to the line, so the line itself lies in the plane. A line along X gets Y as second
    // axis, one along Z fails the first normal and gets X.
    for (const Vec3& n : normals)
        if (std::fabs(a.Dot(n)) < 1 - 1e-9)
            return Mat4::Frame(origin, a, n.Cross(a));
    return std::nullopt;
}

// Drops the part of a point that sticks out of the plane; the plane's axes must be unit length and
// square to each other. With X and Y axes and origin (1,1,0), the point (4,5,7) becomes (3,4).
std::vector<PolyVertex> SketchTool::InPlane(const std::vector<Vec3>& points, const Mat4& plane)
{
    const Vec3 origin = Column(plane, 3), x = Column(plane, 0), y = Column(plane, 1);
    std::vector<PolyVertex> out;
    for (const Vec3& p : points) {
        const Vec3 d = p - origin;
        PolyVertex v;
        v.x = d.Dot(x);
        v.y = d.Dot(y);
        // A point given twice in a row is one vertex.
        if (!out.empty() && std::hypot(out.back().x - v.x, out.back().y - v.y) <= Tolerance)
            continue;
        out.push_back(v);
    }
    return out;
}

// Carries the direction of arrival from segment to segment. The height of the arc from v[i - 1] to
// v[i] is stored at its end, v[i]; the first segment stays as it is.
void SketchTool::MakeTangentArcs(std::vector<PolyVertex>& v)
{
    if (v.size() < 3)
        return;
    double tx = v[1].x - v[0].x, ty = v[1].y - v[0].y; // the way the path arrives, as a direction
    for (size_t i = 2; i < v.size(); ++i) {
        const double cx = v[i].x - v[i - 1].x, cy = v[i].y - v[i - 1].y, chord = std::hypot(cx, cy);
        // The tangent's angle from the chord; the arc turns through twice that.
        const double alpha = std::atan2(cx * ty - cy * tx, cx * tx + cy * ty);
        // Near half a turn, pi, the tangent below grows without bound. The segment becomes
        // straight, and the next one starts from its chord.
        if (chord <= Tolerance || std::fabs(alpha) > 3.0) { // (almost) straight back: no arc
            v[i].h = 0;
            tx = cx, ty = cy;
            continue;
        }
        // For (0,0), (1,0), (1,1) the path arrives along (1,0) and the chord is (0,1), so alpha is
        // -90 degrees and h is 0.5: a half circle to the right, which arrives heading (-1,0).
        v[i].h = -chord / 2 * std::tan(alpha / 2);
        // It arrives turned as far the other way from the chord.
        const double c = std::cos(-alpha), s = std::sin(-alpha);
        tx = cx * c - cy * s;
        ty = cx * s + cy * c;
    }
}

uint32_t SketchTool::DrawPolyline(bool tangentArcs)
{
    if (m_window.Busy())
        return 0;
    ViewInteraction& user = m_window.GetInteraction();
    std::vector<Vec3> points;
    for (;;) {
        const QString prompt =
            points.empty()
                ? tr("Polyline: pick its first point, or type x, y, z (Escape to cancel)")
                : tr("Polyline: point %1, or type x, y, z (Escape ends the polyline)").arg(points.size() + 1);
        const std::optional<Vec3> p = user.PickPointFor(prompt);
        if (!p)
            break;
        points.push_back(*p);
    }
    const std::optional<Mat4> plane = PlaneThrough(points);
    std::vector<PolyVertex> vertices = plane ? InPlane(points, *plane) : std::vector<PolyVertex>{};
    // Tested after merging, as several picks can end as one vertex. Without a plane the list is
    // empty, so *plane is not reached below.
    if (vertices.size() < 2) {
        m_window.statusBar()->showMessage(tr("No polyline: it needs two points at least"), 5000);
        return 0;
    }
    if (tangentArcs)
        MakeTangentArcs(vertices);
    Host& host = m_window.GetHost();
    // The highest key before the addition, taken first so that JournalAdditions can tell the new
    // polyline from what was there.
    const uint64_t last =
        host.GetDrawing().Entities().empty() ? 0 : host.GetDrawing().Entities().rbegin()->first;
    const uint32_t handle = host.GetDrawing().AddPolyline(std::move(vertices), *plane);
    host.JournalAdditions("Sketch polyline", last);
    m_window.DrawingChanged();
    // Counts the picks, not the vertices, which have been moved away by now.
    m_window.statusBar()->showMessage(tr("Polyline of %1 points drawn").arg(points.size()), 5000);
    return handle;
}

} // namespace ostrana
