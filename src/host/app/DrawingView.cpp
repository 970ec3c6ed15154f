/*
 * Turns user input into camera moves and picks, and keeps one rendered frame that the paints and
 * picks read. Changes mark that frame out of date through Invalidate, and Rendered draws it again
 * when a paint, a pick or an off-screen picture needs it, so several changes can cost a single
 * frame. Two cameras can be in play, the drawing's own and a separate copy for a shown work view,
 * and ViewedCamera chooses the one that input moves. While it moves the renderer is in its moving
 * state, which ends with the drag or when the rest timer runs out.
 */
#include "host/app/DrawingView.h"

#include "host/app/Framing.h"
#include "host/app/GlRenderer.h"
#include "host/app/SceneRenderer.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QOpenGLWidget>
#include <QPainter>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace ostrana {

namespace {
constexpr int DragThreshold = 4; // pixels a press may move and still be a click
} // namespace

DrawingView::DrawingView(Host& host, QWidget* parent) : QWidget(parent), m_host(host)
{
    // OpenGL where the process has it (GlRenderer::Available says how that is decided), else the
    // software renderer, which paints into this widget itself.
    if (GlRenderer::Available()) {
        // The callback uses m_renderer, which is set only at the end of this branch, so it must
        // not run before then.
        auto gl = std::make_unique<GlRenderer>(this, [this] { Rendered(); });
        m_surface = gl->Surface();
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_surface);
        m_renderer = std::move(gl);
    } else {
        m_renderer = std::make_unique<SceneRenderer>();
    }
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, Qt sends moves only while a button is down, and nothing would be reported
    // as hovered.
    setMouseTracking(true);
    setMinimumSize(320, 240);
    // Qt does not erase the background before paintEvent, which therefore has to cover the whole
    // widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_rest.setSingleShot(true);
    m_rest.setInterval(RestMs);
    connect(&m_rest, &QTimer::timeout, this, &DrawingView::CameraRested);
}

DrawingView::~DrawingView()
{
    m_renderer.reset(); // while its surface and the surface's context are still there
}

void DrawingView::Invalidate()
{
    m_dirty = true;
    if (m_surface)
        m_surface->update();
    else
        update();
}

// Looks the work view up by its names on each call, so one that is no longer in the drawing gives
// null and the view falls back to the model.
const WorkView* DrawingView::ShownWorkView() const
{
    if (m_workView.empty())
        return nullptr;
    for (const ViewLayout& l : m_host.GetDrawing().Layouts())
        if (l.name == m_workLayout)
            return l.Find(m_workView);
    return nullptr;
}

void DrawingView::ShowWorkView(std::string layout, std::string view)
{
    m_workLayout = std::move(layout);
    m_workView = std::move(view);
    // Dropped first, so that a name that is not found does not leave the camera of the view shown
    // before.
    m_workCamera.reset();
    if (const WorkView* shown = ShownWorkView()) {
        // The copy gives the camera its starting values before the work view's record is read into
        // it. Moving it later changes neither the drawing's camera nor the record.
        m_workCamera = m_host.GetDrawing().GetCamera();
        m_workCamera->FromRecord(shown->viewRecord.data());
    }
    Invalidate();
}

void DrawingView::ShowModel()
{
    m_workLayout.clear();
    m_workView.clear();
    m_workCamera.reset();
    Invalidate();
}

void DrawingView::CameraMoved()
{
    m_renderer->SetCameraMoving(true);
    // Starting a running timer restarts it, so the 200 ms count from the latest move.
    m_rest.start();
    Invalidate();
}

void DrawingView::CameraRested()
{
    m_rest.stop();
    // A drag held still for 200 ms has rested already when its release comes here, and needs no
    // second frame.
    if (!m_renderer->CameraMoving())
        return;
    m_renderer->SetCameraMoving(false);
    Invalidate();
}

void DrawingView::RequestFit()
{
    m_fitPending = true;
    Invalidate();
}

const Renderer& DrawingView::Rendered()
{
    // The fit comes before the test below: FitAll marks the frame out of date when it moves the
    // camera, so the fitted camera is already used for this frame.
    if (m_fitPending) {
        m_fitPending = false;
        FitAll();
    }
    // A GL surface draws only once it has been shown; until then the frame stays out of date.
    if ((m_dirty || m_renderedSize != size()) && (!m_surface || m_surface->isValid())) {
        if (m_overlaySource) {
            // Starts from the lines that were set, not from what the renderer holds: that includes
            // the source's lines of the last frame, which would pile up.
            std::vector<OverlayPolyline> lines = m_overlayLines;
            for (OverlayPolyline& line : m_overlaySource(ShownWorkView()))
                lines.push_back(std::move(line));
            m_renderer->SetOverlayPolylines(std::move(lines));
        }
        m_renderer->SetWorkViewCamera(m_workCamera);
        m_renderer->Render(m_host, width(), height(), ShownWorkView());
        m_renderedSize = size();
        m_dirty = false;
        ++m_frames;
        if (m_surface)
            m_surface->update(); // shown by the surface's next paint
    }
    return *m_renderer;
}

void DrawingView::PaintNow()
{
    // Forces a new frame even when nothing has called Invalidate.
    m_dirty = true;
    if (m_surface) {
        Rendered(); // now: the surface may put its paint off
        m_surface->repaint();
    } else {
        repaint();
    }
    emit FrameDrawn();
}

QImage DrawingView::RenderToImage(QSize size, bool transparentBackground)
{
    return RenderToImage(size, transparentBackground, ShownWorkView());
}

QImage DrawingView::RenderToImage(QSize size, bool transparentBackground, const WorkView* picture,
                                  const DrawnState* state, const Camera* camera,
                                  const std::vector<OverlayPolyline>* lines)
{
    Rendered(); // the camera and marks of the view as it stands
    // What the picture shows instead steps in for it and goes again afterwards.
    Camera& drawingCamera = m_host.GetDrawing().GetCamera();
    const Camera keptCamera = drawingCamera;
    // Read back from the renderer, because its lines include those of the overlay source, which
    // m_overlayLines lacks.
    const std::vector<OverlayPolyline> keptLines = m_renderer->OverlayPolylines();
    // A work view is seen through the renderer's work view camera and the model through the
    // drawing's, so the given camera replaces the one that belongs to the picture.
    if (camera) {
        if (picture)
            m_renderer->SetWorkViewCamera(*camera);
        else
            drawingCamera = *camera;
    }
    if (lines)
        m_renderer->SetOverlayPolylines(*lines);
    m_renderer->SetDrawnState(state);
    QImage image = m_renderer->RenderToImage(m_host, size, transparentBackground, picture);
    m_renderer->SetDrawnState(nullptr);
    m_renderer->SetOverlayPolylines(keptLines);
    m_renderer->SetWorkViewCamera(m_workCamera);
    drawingCamera = keptCamera;
    return image;
}

void DrawingView::paintEvent(QPaintEvent*)
{
    if (m_surface)
        return; // the surface covers the view
    const Renderer& r = Rendered();
    QPainter painter(this);
    painter.drawImage(0, 0, r.Image());
}

uint32_t DrawingView::EntityAt(QPoint pixel, int radius)
{
    return Rendered().EntityAt(pixel.x(), pixel.y(), radius);
}

std::optional<Vec3> DrawingView::SurfacePointAt(QPoint pixel)
{
    const Renderer& r = Rendered();
    std::optional<double> depth = r.DepthAt(pixel.x(), pixel.y());
    if (!depth)
        return std::nullopt;
    // The pixel's centre, as the renderer sampled it.
    return r.Projection().Unproject(pixel.x() + 0.5, pixel.y() + 0.5, *depth);
}

Vec3 DrawingView::ViewPlanePointAt(QPoint pixel)
{
    const ViewProjection& p = Rendered().Projection();
    return p.Unproject(pixel.x() + 0.5, pixel.y() + 0.5, p.TargetDepth());
}

std::optional<QPoint> DrawingView::ScreenPosition(const Vec3& world)
{
    double sx, sy, depth;
    if (!Rendered().Projection().Project(world, sx, sy, depth))
        return std::nullopt;
    // Floor rather than a plain cast, which rounds towards zero: x = -0.3 becomes -1, outside the
    // widget, and not column 0. A pixel's centre, such as 10.5, comes back as pixel 10.
    return QPoint(static_cast<int>(std::floor(sx)), static_cast<int>(std::floor(sy)));
}

void DrawingView::FitAll()
{
    // A work view is fitted in place: its own entities, seen from its own (turned) camera.
    const WorkView* shown = ShownWorkView();
    Camera& c = shown && m_workCamera ? *m_workCamera : m_host.GetDrawing().GetCamera();
    // Each side counts as at least 1, so a widget of no height does not divide by zero; 800 by 600
    // gives 1.33. When FitCamera returns false no repaint is asked for.
    if (FitCamera(c, DrawnPoints(m_host, shown), double(std::max(width(), 1)) / std::max(height(), 1)))
        Invalidate();
}

Camera& DrawingView::ViewedCamera()
{
    return ShownWorkView() && m_workCamera ? *m_workCamera : m_host.GetDrawing().GetCamera();
}

void DrawingView::SetSelection(std::set<uint32_t> handles)
{
    m_renderer->SetSelection(std::move(handles));
    Invalidate();
}

void DrawingView::SetPreselection(uint32_t handle)
{
    if (handle == m_renderer->Preselection())
        return;
    m_renderer->SetPreselection(handle);
    Invalidate();
}

void DrawingView::SetDisplayMode(DisplayMode mode)
{
    m_renderer->SetDisplayMode(mode);
    Invalidate();
}

void DrawingView::SetOverlayPolylines(std::vector<OverlayPolyline> lines)
{
    // Kept here as well, because Rendered joins them with the source's lines anew for each frame.
    m_overlayLines = std::move(lines);
    m_renderer->SetOverlayPolylines(m_overlayLines);
    Invalidate();
}

void DrawingView::SetOverlaySource(OverlaySource source)
{
    m_overlaySource = std::move(source);
    Invalidate();
}

void DrawingView::SetAxisTriadVisible(bool visible)
{
    m_renderer->SetAxisTriadVisible(visible);
    Invalidate();
}

void DrawingView::mousePressEvent(QMouseEvent* event)
{
    // One button at a time: a second one pressed during a drag neither restarts nor ends it, and
    // its release is ignored too.
    if (m_pressed != Qt::NoButton)
        return;
    m_pressed = event->button();
    m_pressAt = m_lastAt = event->pos();
    m_drag = Drag::None;
}

void DrawingView::mouseMoveEvent(QMouseEvent* event)
{
    if (m_pressed == Qt::NoButton) {
        uint32_t h = EntityAt(event->pos());
        if (h != m_hovered) {
            m_hovered = h;
            emit Hovered(h);
        }
        return;
    }
    QPoint delta = event->pos() - m_lastAt;
    if (m_drag == Drag::None) {
        // Adds the horizontal and vertical travel since the press: (2, 1) gives 3 and is still a
        // click, (2, 2) gives 4 and starts a drag. m_lastAt stays at the press until then, so the
        // first step of the drag covers the whole travel.
        if ((event->pos() - m_pressAt).manhattanLength() < DragThreshold)
            return;
        bool pan = m_pressed == Qt::MiddleButton ||
                   (m_pressed == Qt::LeftButton && (event->modifiers() & Qt::ShiftModifier));
        // Left drags from an entity (the interaction takes those from the background for boxes) and
        // right drags orbit; a right click without a drag stays a click.
        m_drag = pan                                                           ? Drag::Pan
                 : m_pressed == Qt::LeftButton || m_pressed == Qt::RightButton ? Drag::Orbit
                                                                               : Drag::None;
        // Other buttons start no drag, so they end as a click however far they move.
        if (m_drag == Drag::None)
            return;
    }
    Camera& c = ViewedCamera();
    if (m_drag == Drag::Orbit)
        OrbitCamera(c, delta.x() * 0.01, delta.y() * 0.01);
    else
        PanCamera(c, delta.x(), delta.y(), height());
    m_lastAt = event->pos();
    CameraMoved();
}

void DrawingView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != m_pressed)
        return;
    // The state is cleared before the signal goes out, so a handler that runs its own event loop
    // finds no button held.
    Qt::MouseButton button = m_pressed;
    bool click = m_drag == Drag::None;
    m_pressed = Qt::NoButton;
    m_drag = Drag::None;
    if (click)
        emit Clicked(event->pos(), button);
    else
        CameraRested();
}

void DrawingView::wheelEvent(QWheelEvent* event)
{
    // Qt reports 120 for one notch of a usual wheel. One notch forward gives the factor 0.85, two
    // give 0.7225 and one back about 1.18; finer devices give fractions of a step. Purely
    // horizontal scrolling gives 0 and is left alone.
    double steps = event->angleDelta().y() / 120.0;
    if (steps == 0)
        return;
    QPoint at = event->position().toPoint();
    ZoomCamera(ViewedCamera(), std::pow(0.85, steps), at.x(), at.y(), width(), height());
    CameraMoved();
}

void DrawingView::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        emit FinishRequested();
        break;
    case Qt::Key_Escape:
        emit CancelRequested();
        break;
    default:
        // The base class ignores the key, which lets Qt offer it to the parent widget.
        QWidget::keyPressEvent(event);
    }
}

} // namespace ostrana
