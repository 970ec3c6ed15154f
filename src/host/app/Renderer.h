// What the 3D view asks of whatever draws it: a frame of the host's drawing at a size, what is seen
// at a pixel (entity and depth) for picking, and an off-screen picture at any size. The marks the
// view puts over the drawing (selection, preselection, overlay lines, display mode, axis triad) are
// state kept here, so that every renderer shows them the same way.
#pragma once

#include "host/app/ViewProjection.h"
#include "host/core/Host.h"

#include <QImage>
#include <QPainter>
#include <QSize>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <vector>

namespace ostrana {

struct DrawnState;

enum class DisplayMode { Shaded, ShadedWithEdges, Wireframe };

// A polyline in world coordinates drawn over the drawing (explode lines), never picked.
struct OverlayPolyline {
    std::vector<Vec3> points;
    uint32_t rgb = 0x101010; // 0xRRGGBB
    bool dashed = true;
    int width = 1;        // pixels; the dashes grow with it
    bool inFront = false; // else hidden behind what is nearer
};

class Renderer {
public:
    struct Stats {
        int entities = 0;  // entities drawn (visible and drawable)
        int triangles = 0; // body triangles drawn
        int segments = 0;  // line segments drawn
        int edges = 0;     // mesh edges of bodies drawn
    };

    // Colours of the host's own marks (0xRRGGBB).
    static constexpr uint32_t SelectionColour = 0xFF9F1A;
    static constexpr uint32_t PreselectionColour = 0x35C8FF;
    static constexpr uint32_t BackgroundTop = 0x3A4654;
    static constexpr uint32_t BackgroundBottom = 0x161B22;
    // Share of the mark's colour in a tinted body's colour: the shading stays readable under it.
    static constexpr double TintShare = 0.6;

    virtual ~Renderer() = default;

    // Renders a frame of the given size. A work view, when given, shows its picture: its entities
    // where they stood when it was made, seen from the camera it was made with.
    virtual void Render(const Host& host, int width, int height, const WorkView* workView = nullptr) = 0;
    // The last frame as the user sees it.
    virtual QImage Image() const = 0;
    // The entity seen nearest to the pixel within radius pixels (0 when none).
    virtual uint32_t EntityAt(int x, int y, int radius = 0) const = 0;
    // Depth (distance along the viewing direction) of the surface seen at the pixel; none on the
    // background.
    virtual std::optional<double> DepthAt(int x, int y) const = 0;
    // A picture of the drawing as the last frame shows it (same camera, marks and overlays; no
    // preselection and no axis triad), at any size up to MaxImageSide, off-screen. A null image when
    // the size is out of range or the memory is not there.
    virtual QImage RenderToImage(const Host& host, QSize size, bool transparentBackground,
                                 const WorkView* workView = nullptr) = 0;
    static constexpr int MaxImageSide = 8192;

    const ViewProjection& Projection() const { return m_projection; }
    const Stats& LastStats() const { return m_stats; }

    // Entities tinted in the selection colour (the host's own selection feedback).
    void SetSelection(std::set<uint32_t> handles) { m_selection = std::move(handles); }
    const std::set<uint32_t>& Selection() const { return m_selection; }
    // The entity under the cursor, tinted before it is clicked (0: none).
    void SetPreselection(uint32_t handle) { m_preselection = handle; }
    uint32_t Preselection() const { return m_preselection; }
    void SetDisplayMode(DisplayMode mode) { m_mode = mode; }
    DisplayMode GetDisplayMode() const { return m_mode; }
    void SetOverlayPolylines(std::vector<OverlayPolyline> lines) { m_overlay = std::move(lines); }
    const std::vector<OverlayPolyline>& OverlayPolylines() const { return m_overlay; }
    void SetAxisTriadVisible(bool visible) { m_triad = visible; }
    // While the camera moves, frames of the view leave the mesh edges of shaded bodies out: the
    // edge pass costs a software GL as much as the faces. Pictures always have them.
    void SetCameraMoving(bool moving) { m_moving = moving; }
    bool CameraMoving() const { return m_moving; }
    // Placements to draw instead of the host's (a film's frame between two of the run's states);
    // nullptr: the host's. Not owned.
    void SetDrawnState(const DrawnState* state) { m_state = state; }
    // The camera a work view is seen from once the user turned, zoomed or fitted it in place
    // (none: the camera it was made with).
    void SetWorkViewCamera(std::optional<Camera> camera) { m_workCamera = camera; }
    // The camera a picture is seen from: a work view's (as turned), else the drawing's.
    Camera CameraFor(const Host& host, const WorkView* workView) const;
    bool AxisTriadVisible() const { return m_triad; }

    // The mark an entity is drawn with: selection over preselection over the host's highlight sets.
    std::optional<uint32_t> MarkColour(const Host& host, uint32_t handle) const;
    // The small x, y, z triad in the lower left corner of a picture of that height, over what the
    // painter already holds.
    static void DrawAxisTriad(QPainter& painter, const ViewProjection& p, int height);

protected:
    struct Shown {
        const Entity& entity;
        Mat4 placement;
        uint32_t rgb; // after the mark: bodies keep their shading under a tint
        std::optional<uint32_t> mark;
        bool body;
    };
    // Every entity a picture shows, in the drawing's order: a work view's as its snapshot has them,
    // else the visible ones where the host displays them.
    void ForEachShown(const Host& host, const WorkView* workView,
                      const std::function<void(const Shown&)>& draw) const;
    // A picture of the given size put together from parts of at most side x side pixels, each
    // rendered with margin pixels more on every side (for what looks across a part's border); part
    // renders the given rectangle of the whole picture into an image of that rectangle's size.
    static QImage ComposeTiles(QSize size, bool transparent, int side, int margin,
                               const std::function<QImage(const QRect&)>& part);
    // The handle of the entity seen nearest to the pixel within radius, from a picture's pick
    // buffer (rows from the top; id = index + 1 into handles, 0 = nothing).
    static uint32_t NearestPick(const std::vector<uint32_t>& ids, int width, int height,
                                const std::vector<uint32_t>& handles, int x, int y, int radius);
    // Whether a frame draws the mesh edges of bodies: as the display mode says, but not in a frame of
    // the view while the camera moves, unless they are all that shows of a body.
    bool BodyEdges(bool forView) const
    {
        return m_mode == DisplayMode::Wireframe ||
               (m_mode == DisplayMode::ShadedWithEdges && !(forView && m_moving));
    }
    // Copies the marks and overlays that a picture of the view shows into another renderer.
    void CopyMarksTo(Renderer& other) const
    {
        other.m_selection = m_selection;
        other.m_mode = m_mode;
        other.m_overlay = m_overlay;
        other.m_state = m_state;
        other.m_workCamera = m_workCamera;
    }

    ViewProjection m_projection{Camera{}, 1, 1};
    Stats m_stats;
    std::set<uint32_t> m_selection;
    uint32_t m_preselection = 0;
    DisplayMode m_mode = DisplayMode::ShadedWithEdges;
    std::vector<OverlayPolyline> m_overlay;
    bool m_triad = true;
    bool m_moving = false;
    const DrawnState* m_state = nullptr;
    std::optional<Camera> m_workCamera;
};

// a and b (0xRRGGBB) mixed channel by channel, t of the way from a to b.
uint32_t Mix(uint32_t a, uint32_t b, double t);

// Palette values keep red in the low byte; images want 0xRRGGBB.
inline uint32_t PaletteToRgb(uint32_t paletteValue)
{
    return ((paletteValue & 0xFF) << 16) | (paletteValue & 0xFF00) | ((paletteValue >> 16) & 0xFF);
}

} // namespace ostrana
