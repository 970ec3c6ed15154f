// The 3D view of the host's drawing. Left or right drag orbits, middle drag (or Shift with left
// drag) pans, the wheel zooms about the cursor. A click that does not drag is reported as Clicked, Enter and
// Escape as FinishRequested and CancelRequested: the interaction decides what they mean.
#pragma once

#include "host/app/Renderer.h"

#include <QPoint>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QOpenGLWidget;

namespace ostrana {

class DrawingView : public QWidget {
    Q_OBJECT
public:
    explicit DrawingView(Host& host, QWidget* parent = nullptr);
    ~DrawingView() override;
    // Whether the view draws with OpenGL (else with the software renderer).
    bool UsesOpenGl() const { return m_surface != nullptr; }

    // Marks the picture out of date and schedules a paint.
    void Invalidate();
    // Renders now if the picture is out of date (or its size changed) and returns it.
    const Renderer& Rendered();
    // Renders and paints at once (a frame of the dynamic loop), then tells FrameDrawn.
    void PaintNow();
    // The view's picture at any size up to Renderer::MaxImageSide, off-screen: the camera, marks and
    // overlay lines of the view, without the preselection and the axis triad. Null when the size is
    // out of range.
    QImage RenderToImage(QSize size, bool transparentBackground);
    // The same with another picture than the one shown: a work view's (nullptr: the model); and,
    // where given, other placements, another camera and other overlay lines than the view's.
    QImage RenderToImage(QSize size, bool transparentBackground, const WorkView* picture,
                         const DrawnState* state = nullptr, const Camera* camera = nullptr,
                         const std::vector<OverlayPolyline>* lines = nullptr);
    Host& GetHost() const { return m_host; }

    // What the user sees at a pixel of the widget.
    uint32_t EntityAt(QPoint pixel, int radius = 4);
    std::optional<Vec3> SurfacePointAt(QPoint pixel);
    // The point at the pixel on the plane through the camera's target that faces the viewer.
    Vec3 ViewPlanePointAt(QPoint pixel);
    // Where a world point appears in the widget; none when it cannot be seen.
    std::optional<QPoint> ScreenPosition(const Vec3& p);

    // Fits the camera to what is drawn (the AutoZoom of this view): the run's state during a run; a
    // shown work view's own entities, fitted in place.
    void FitAll();
    // Fits before the next frame, when the view has its size (a drawing that was just opened).
    void RequestFit();
    // Shows the picture of a work view of the drawing (by layout and name) until the model is shown
    // again (ShowModel, a standard view). Orbit, pan, zoom and Fit All move the work view's camera
    // in place; the work view itself keeps the camera it was made with.
    void ShowWorkView(std::string layout, std::string view);
    void ShowModel();
    const WorkView* ShownWorkView() const;
    // The camera the user moves: the shown work view's, else the drawing's.
    Camera& ViewedCamera();
    void SetSelection(std::set<uint32_t> handles);
    // The entity under the cursor before a click (0: none), tinted in the preselection colour.
    void SetPreselection(uint32_t handle);
    void SetDisplayMode(DisplayMode mode);
    DisplayMode GetDisplayMode() const { return m_renderer->GetDisplayMode(); }
    // Dashed lines in world coordinates over the drawing (explode lines); not picked.
    void SetOverlayPolylines(std::vector<OverlayPolyline> lines);
    // Asked before every frame for more overlay lines, of what it shows (the work view shown, nullptr
    // for the model), so that lines which follow the drawing (explode lines) need no one to set them.
    using OverlaySource = std::function<std::vector<OverlayPolyline>(const WorkView*)>;
    void SetOverlaySource(OverlaySource source);
    void SetAxisTriadVisible(bool visible);
    bool AxisTriadVisible() const { return m_renderer->AxisTriadVisible(); }
    int FramesRendered() const { return m_frames; }
    // The camera is being moved (orbit, pan, zoom): frames are drawn light, without the mesh edges,
    // until it rests: at the end of the drag, or RestMs after the last move of any other kind.
    void CameraMoved();
    void CameraRested();
    static constexpr int RestMs = 200;

signals:
    void Clicked(QPoint pixel, Qt::MouseButton button);
    // The entity under the resting cursor changed (0: none).
    void Hovered(uint32_t handle);
    void FinishRequested();
    void CancelRequested();
    // A frame of the dynamic loop was just drawn (recorders take their picture here).
    void FrameDrawn();

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void wheelEvent(QWheelEvent*) override;
    void keyPressEvent(QKeyEvent*) override;

private:
    enum class Drag { None, Orbit, Pan };
    Host& m_host;
    std::unique_ptr<Renderer> m_renderer;
    QOpenGLWidget* m_surface = nullptr; // the GL renderer's; none for the software one
    OverlaySource m_overlaySource;
    std::vector<OverlayPolyline> m_overlayLines; // the lines set, shown before the source's
    bool m_dirty = true;
    QSize m_renderedSize; // of the last frame
    bool m_fitPending = false;
    int m_frames = 0;
    std::string m_workLayout, m_workView; // empty: the model
    std::optional<Camera> m_workCamera;   // the shown work view's camera as the user moved it
    QPoint m_pressAt, m_lastAt;
    Qt::MouseButton m_pressed = Qt::NoButton;
    Drag m_drag = Drag::None;
    uint32_t m_hovered = 0;
    QTimer m_rest; // runs while the camera moves
};

} // namespace ostrana
