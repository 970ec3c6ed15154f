// The user's side of the host in the desktop application: selections and picks are clicks, boxes
// and keys in the 3D view, the colour comes from the palette dialog, and the dynamic loop lets Qt
// process the pending events between a step and its frame. A request waits in a nested event loop
// until the user answers it.
//
// Selecting (a module's request, and the host's own selection outside any request): a click
// selects the entity under the cursor, Shift+click adds, Ctrl+click toggles; a second click at the
// same place or Tab takes the next entity behind it. A drag that starts on the background draws a
// box: from left to right it selects what it encloses, from right to left what it touches. Ctrl+A
// selects every entity the request admits; Enter or a right click finishes, Escape cancels. The
// entity under the resting cursor is preselected; during a point pick the cursor snaps to vertices,
// edge midpoints, centres and face centres, and a typed "x, y, z" or "@dx, dy, dz" answers too.
#pragma once

#include "host/app/PickQueries.h"
#include "host/core/Interaction.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPoint>
#include <QString>
#include <QTimer>
#include <functional>
#include <set>

class QEventLoop;

namespace ostrana {

class DrawingView;
class Host;
class ViewOverlay;

class ViewInteraction : public QObject, public Interaction {
    Q_OBJECT
public:
    // Pixels: how near a curve the cursor must be, how far a snap point may be.
    static constexpr double PickRadius = 4;
    static constexpr double SnapRadius = 10;

    ViewInteraction(Host& host, DrawingView& view);
    ~ViewInteraction() override;

    std::vector<uint32_t> SelectEntities(const Drawing& drawing, TypeMask mask) override;
    uint32_t PickEntity(const Drawing& drawing, TypeMask mask) override;
    std::optional<Vec3> PickPoint(const Drawing& drawing, uint16_t mode) override;
    // A point as PickPoint takes it (snaps, typed "x, y, z"), with the host's own prompt.
    std::optional<Vec3> PickPointFor(const QString& prompt);
    std::optional<uint8_t> ChooseColour(uint8_t current) override;
    void ProcessPendingEvents(int step) override;
    void Redraw() override;

    // True while a request waits for the user.
    bool Waiting() const { return m_loop != nullptr; }
    bool WaitingForPoint() const { return m_loop && m_request == Request::Point; }
    bool WaitingForEntity() const { return m_loop && m_request == Request::Entity; }
    // Ends the waiting request as cancelled (the window is closing, another drawing opens).
    void Cancel();
    // At most this many steps of the dynamic loop a second (0: as fast as they come). Between two
    // steps the interface waits for events, so that a run that shows nothing new costs next to
    // nothing.
    void SetStepRate(int stepsPerSecond) { m_stepRate = stepsPerSecond; }
    // The prompt of the waiting request (empty when none) goes here.
    void SetPromptSink(std::function<void(const QString&)> sink) { m_prompt = std::move(sink); }

    // The selection shown now: the waiting request's, else the host's own.
    const std::set<uint32_t>& CurrentSelection() const { return m_selection; }
    // In click order.
    const std::vector<uint32_t>& SelectionOrder() const { return m_order; }
    enum class Combine { Replace, Add, Toggle };
    // Selects from elsewhere (the assembly browser); entities the request does not admit are left out.
    void Select(const std::vector<uint32_t>& handles, Combine how);
    // Answers a waiting entity pick with this entity; false when none waits or it is not admitted.
    bool AnswerPick(uint32_t handle);
    // Forgets the host's own selection (the drawing was replaced).
    void ClearSelection();
    uint32_t Preselected() const { return m_preselected; }
    const std::optional<SnapPoint>& CurrentSnap() const { return m_snap; }
    // The coordinate field: "x, y, z" or "@dx, dy, dz" from the last point. False with a reason
    // when the text is no point or no point pick waits.
    bool EnterPoint(const QString& text, QString* error);
    const std::optional<Vec3>& LastPoint() const { return m_lastPoint; }
    // The queries on what the view shows now.
    PickQueries Queries() const;
    ViewOverlay& Overlay() { return *m_overlay; }

signals:
    void WaitingChanged(bool waiting);
    void SelectionChanged();
    void PreselectionChanged(uint32_t handle);
    // A key of a coordinate typed in the view while a point pick waits: the point field takes it.
    void PointTyped(const QString& text);
    // The drawing was shown again outside the dynamic loop (something in it may have changed).
    void Redrawn();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Request { None, Select, Entity, Point };
    int Wait(Request request, const QString& prompt);
    void OnClicked(QPoint pixel, Qt::MouseButton button);
    bool Selecting() const { return m_request == Request::Select || m_request == Request::None; }
    TypeMask Mask() const { return m_request == Request::None ? TypeMask{} : m_mask; }
    void Apply(const std::vector<uint32_t>& handles, Combine how);
    void SelectionUpdated();
    void UpdatePrompt();
    // What a pick under the mask takes, for the prompt: "a polyline", "a line or arc", "an entity".
    static QString ExpectedKinds(TypeMask mask);
    // The entity at the pixel, or the next one behind it when advancing at the same place.
    uint32_t StackAt(QPoint pixel, bool advance);
    void ForgetStack();
    void Hover(QPoint pixel);
    void SetPreselected(uint32_t handle);
    void FinishBox(QPoint at);

    Host& m_host;
    DrawingView& m_view;
    ViewOverlay* m_overlay = nullptr;
    QEventLoop* m_loop = nullptr;
    Request m_request = Request::None;
    QString m_requestPrompt;
    TypeMask m_mask;
    std::set<uint32_t> m_selection;
    std::vector<uint32_t> m_order;     // the selection in click order
    std::vector<uint32_t> m_hostOrder; // the host's own selection, kept while a request waits
    uint32_t m_entity = 0;
    std::optional<Vec3> m_point, m_lastPoint;
    // Entities under one place, nearest first, and which of them is taken.
    std::vector<uint32_t> m_stack;
    QPoint m_stackAt{-100000, -100000};
    size_t m_stackIndex = 0;
    uint64_t m_stackGeneration = 0;
    bool m_clickedHere = false;
    uint32_t m_preselected = 0;
    std::optional<SnapPoint> m_snap;
    // A press on the background that may become a box.
    bool m_boxArmed = false;
    bool m_boxShown = false;
    QPoint m_boxFrom;
    Qt::KeyboardModifiers m_modifiers;
    // Waits, handling events, until the next step of the loop is due.
    void WaitForNextStep();
    // Whether a matrix drawn in the loop differs from the last frame's (which it then becomes).
    bool DrawnMoved();
    int m_stepRate = 0;
    QElapsedTimer m_lastStep;
    std::vector<Mat4> m_lastDrawn; // the matrices the last frame showed
    // Armed by every dynamic frame; when it fires outside a loop, the loop is over and the view
    // shows the drawing again (nothing else says that dynamic drawing ended).
    QTimer m_afterLoop;
    std::function<void(const QString&)> m_prompt;
};

} // namespace ostrana
