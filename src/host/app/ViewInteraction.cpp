/*
 * Turns mouse, keys and typed coordinates over a drawing view into a selection and into answers
 * for picks that block their caller. A pick runs Wait, a nested event loop that ends with 1 for an
 * answer and 0 for a cancel; the handlers store the answer in a member before they end it.
 * Hovering, clicks and Tab share one stack of entities under the pointer, kept by StackAt. Clicks,
 * boxes and keys change the selection through Apply, which keeps the set and its order in step. In
 * the host's dynamic loop, Redraw also paces the steps.
 */
#include "host/app/ViewInteraction.h"

#include "host/app/DrawingView.h"
#include "host/app/PaletteDialog.h"
#include "host/app/ViewOverlay.h"
#include "host/core/Host.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace ostrana {

namespace {
constexpr int DragThreshold = 4; // pixels a press may move and still be a click
constexpr int SamePlace = 2;     // pixels between two clicks at one place

// Picks are measured from the middle of a pixel: (10, 20) becomes (10.5, 20.5).
QPointF Centre(QPoint pixel)
{
    return QPointF(pixel.x() + 0.5, pixel.y() + 0.5);
}

ViewOverlay::Glyph GlyphOf(SnapPoint::Kind kind)
{
    switch (kind) {
    case SnapPoint::Kind::Vertex:
        return ViewOverlay::Glyph::Square;
    case SnapPoint::Kind::Midpoint:
        return ViewOverlay::Glyph::Triangle;
    case SnapPoint::Kind::Centre:
        return ViewOverlay::Glyph::Circle;
    case SnapPoint::Kind::FaceCentre:
        return ViewOverlay::Glyph::Diamond;
    case SnapPoint::Kind::Surface:
        break;
    }
    return ViewOverlay::Glyph::Cross;
}
} // namespace

// The event filter sees the view's events before the view does, so eventFilter can keep an event
// from it. The view's own signals arrive for what the filter lets through.
ViewInteraction::ViewInteraction(Host& host, DrawingView& view) : m_host(host), m_view(view)
{
    m_overlay = new ViewOverlay(&m_view);
    m_view.installEventFilter(this);
    connect(&m_view, &DrawingView::Clicked, this, &ViewInteraction::OnClicked);
    // Only a selection can be finished this way; entity and point picks end with an answer or a
    // cancel.
    connect(&m_view, &DrawingView::FinishRequested, this, [this] {
        if (m_loop && m_request == Request::Select)
            m_loop->exit(1);
    });
    // Without a waiting request, cancelling clears the selection instead.
    connect(&m_view, &DrawingView::CancelRequested, this, [this] {
        if (m_loop)
            Cancel();
        else if (!m_selection.empty())
            Apply({}, Combine::Replace);
    });
    // With an interval of 0 it fires as soon as an event loop runs again. Redraw starts it in the
    // dynamic loop, and a timeout while that loop still runs does nothing.
    m_afterLoop.setSingleShot(true);
    m_afterLoop.setInterval(0);
    connect(&m_afterLoop, &QTimer::timeout, this, [this] {
        if (!m_host.InDynamicLoop())
            m_view.Invalidate();
    });
}

ViewInteraction::~ViewInteraction()
{
    Cancel();
}

// Built anew for each use, so that a query fits the view's present size.
PickQueries ViewInteraction::Queries() const
{
    return PickQueries(m_host, PickQueries::ProjectionOf(m_host, m_view.width(), m_view.height()));
}

void ViewInteraction::Cancel()
{
    if (m_loop)
        m_loop->exit(0);
}

// Blocks the caller while events go on being handled, until a handler calls exit on the loop.
// Returns 1 for an answer, and 0 for a cancel or when another request already waits.
int ViewInteraction::Wait(Request request, const QString& prompt)
{
    if (m_loop)
        return 0; // one request at a time: a nested one is cancelled
    QEventLoop loop;
    // Loop and request are set before WaitingChanged goes out, because its receivers ask at once
    // what is being waited for.
    m_loop = &loop;
    m_request = request;
    m_requestPrompt = prompt;
    // The old stack may have been gathered under another type mask, so it must not serve this
    // request.
    ForgetStack();
    SetPreselected(0);
    UpdatePrompt();
    emit WaitingChanged(true);
    m_view.setFocus();
    m_view.setCursor(Qt::CrossCursor);
    int result = loop.exec();
    m_view.unsetCursor();
    m_loop = nullptr;
    m_request = Request::None;
    m_requestPrompt.clear();
    // A request may end in the middle of a drag or with a snap marker showing; neither may outlive
    // it.
    m_boxArmed = m_boxShown = false;
    m_snap.reset();
    m_overlay->SetBox(std::nullopt, false);
    m_overlay->SetSnap(std::nullopt);
    SetPreselected(0);
    if (m_prompt)
        m_prompt(QString());
    emit WaitingChanged(false);
    return result;
}

void ViewInteraction::UpdatePrompt()
{
    if (!m_prompt || m_request == Request::None)
        return;
    if (m_request != Request::Select) {
        m_prompt(m_requestPrompt);
        return;
    }
    m_prompt(tr("%n selected. ", nullptr, static_cast<int>(m_order.size())) + m_requestPrompt);
}

void ViewInteraction::SelectionUpdated()
{
    m_view.SetSelection(m_selection);
    UpdatePrompt();
    emit SelectionChanged();
}

// Applies the handles in the order given and skips those that are not in the drawing, not admitted
// by the mask or embedded files. With 4 and 7 selected, handles 7 and 9 leave 7, 9 under Replace,
// 4, 7, 9 under Add and 4, 9 under Toggle. Replace with an empty list clears the selection.
void ViewInteraction::Apply(const std::vector<uint32_t>& handles, Combine how)
{
    const Drawing& d = m_host.GetDrawing();
    const TypeMask mask = Mask();
    auto admitted = [&](uint32_t h) {
        const Entity* e = d.Find(h);
        return e && mask.Admits(e->type) && e->type != type::EmbeddedFile;
    };
    if (how == Combine::Replace) {
        m_selection.clear();
        m_order.clear();
    }
    for (uint32_t h : handles) {
        if (!admitted(h))
            continue;
        // Under Replace the set was emptied above, so a hit here is a duplicate in the list and is
        // skipped.
        if (m_selection.count(h)) {
            if (how == Combine::Toggle) {
                m_selection.erase(h);
                m_order.erase(std::remove(m_order.begin(), m_order.end(), h), m_order.end());
            }
            continue;
        }
        m_selection.insert(h);
        m_order.push_back(h);
    }
    SelectionUpdated();
}

void ViewInteraction::Select(const std::vector<uint32_t>& handles, Combine how)
{
    if (!Selecting())
        return;
    Apply(handles, how);
}

// Ends a waiting entity pick with this handle. The handle is checked against the drawing and the
// mask here, whoever supplies it; a refusal returns false and leaves the request waiting.
bool ViewInteraction::AnswerPick(uint32_t handle)
{
    if (!m_loop || m_request != Request::Entity)
        return false;
    const Entity* e = m_host.GetDrawing().Find(handle);
    if (!e || !m_mask.Admits(e->type))
        return false;
    m_entity = handle;
    m_loop->exit(1);
    return true;
}

void ViewInteraction::ForgetStack()
{
    m_stack.clear();
    // Far from any real pixel, so the next StackAt cannot take it for the same place and queries
    // again.
    m_stackAt = QPoint(-100000, -100000);
    m_clickedHere = false;
}

void ViewInteraction::ClearSelection()
{
    ForgetStack();
    // A selection request in progress would otherwise bring back the host's earlier selection when
    // it ends. The request's own selection is left alone.
    m_hostOrder.clear();
    SetPreselected(0);
    if (m_request == Request::None)
        Apply({}, Combine::Replace);
}

// Returns the entity whose turn it is at this pixel, or 0 for none. A new place or a new handle
// generation gathers the stack again and starts at its front; at the same place, advance steps on
// and wraps: with 5 and 8 stacked, three clicks give 5, 8 and 5.
uint32_t ViewInteraction::StackAt(QPoint pixel, bool advance)
{
    const uint64_t generation = m_host.GetDrawing().HandleGeneration();
    // The allowance of two pixels, across plus down, keeps a slightly unsteady hand on the same
    // stack.
    bool same = (pixel - m_stackAt).manhattanLength() <= SamePlace && m_stackGeneration == generation;
    if (!same) {
        m_stack = Queries().EntitiesAt(Centre(pixel), PickRadius,
                                       m_request == Request::Point ? TypeMask{} : Mask());
        m_stackAt = pixel;
        m_stackIndex = 0;
        m_stackGeneration = generation;
        m_clickedHere = false;
    } else if (advance && !m_stack.empty()) {
        m_stackIndex = (m_stackIndex + 1) % m_stack.size();
    }
    return m_stack.empty() ? 0 : m_stack[m_stackIndex];
}

void ViewInteraction::SetPreselected(uint32_t handle)
{
    // Pointer moves arrive in quick succession; the view and the listeners are told only of a
    // change.
    if (handle == m_preselected)
        return;
    m_preselected = handle;
    m_view.SetPreselection(handle);
    emit PreselectionChanged(handle);
}

// For a point request this shows the snap marker and names it in the prompt; otherwise it
// preselects the entity whose turn it is, without stepping through the stack.
void ViewInteraction::Hover(QPoint pixel)
{
    if (m_host.InDynamicLoop())
        return;
    if (m_request == Request::Point) {
        m_snap = Queries().SnapAt(Centre(pixel), SnapRadius);
        std::optional<QPoint> at;
        // A surface snap gets no marker, and neither does a point for which the view gives no
        // screen position.
        if (m_snap && m_snap->kind != SnapPoint::Kind::Surface)
            at = m_view.ScreenPosition(m_snap->world);
        if (at)
            m_overlay->SetSnap(QPointF(*at) + QPointF(0.5, 0.5), GlyphOf(m_snap->kind),
                               SnapName(m_snap->kind));
        else
            m_overlay->SetSnap(std::nullopt);
        if (m_prompt)
            m_prompt(m_snap && at ? m_requestPrompt + "  [" + SnapName(m_snap->kind) + "]" : m_requestPrompt);
        return;
    }
    SetPreselected(StackAt(pixel, false));
}

void ViewInteraction::FinishBox(QPoint at)
{
    QRect box = QRect(m_boxFrom, at).normalized();
    // The direction of the drag decides: from x 200 to x 120 the flag is true, from 120 to 200 it
    // is false.
    bool touching = at.x() < m_boxFrom.x();
    Combine how = m_modifiers & Qt::ControlModifier ? Combine::Toggle : Combine::Replace;
    Apply(Queries().EntitiesInRect(QRectF(box), touching, Mask()), how);
}

// Returning true keeps an event from the view. A press that arms a box is kept, so the release
// branch must also handle the plain click on the background that the press may turn out to be.
bool ViewInteraction::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != &m_view)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        m_modifiers = e->modifiers();
        // A drag from the background draws a box; one from an entity turns the camera.
        if (e->button() == Qt::LeftButton && Selecting() && !m_host.InDynamicLoop() &&
            !(e->modifiers() & (Qt::ShiftModifier | Qt::AltModifier)) && !(e->buttons() & ~Qt::LeftButton) &&
            Queries().EntitiesAt(Centre(e->pos()), PickRadius, Mask()).empty()) {
            m_boxArmed = true;
            m_boxShown = false;
            m_boxFrom = e->pos();
            return true;
        }
        return false;
    }
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (m_boxArmed) {
            // Distance counts across plus down: 2 and 1 pixels are still a click, 2 and 2 start
            // the box. Once shown, the box stays even if the pointer comes back.
            if (!m_boxShown && (e->pos() - m_boxFrom).manhattanLength() < DragThreshold)
                return true;
            m_boxShown = true;
            m_overlay->SetBox(QRect(m_boxFrom, e->pos()).normalized(), e->pos().x() < m_boxFrom.x());
            return true;
        }
        if (e->buttons() == Qt::NoButton)
            Hover(e->pos());
        return false;
    }
    case QEvent::MouseButtonRelease: {
        auto* e = static_cast<QMouseEvent*>(event);
        m_modifiers = e->modifiers();
        // Wait disarms the box when a request ends, so a release after that goes on to the view.
        if (!m_boxArmed || e->button() != Qt::LeftButton)
            return false;
        m_boxArmed = false;
        m_overlay->SetBox(std::nullopt, false);
        if (m_boxShown)
            FinishBox(e->pos());
        else if (!(m_modifiers & (Qt::ShiftModifier | Qt::ControlModifier)))
            Apply({}, Combine::Replace); // a click on the background clears
        m_boxShown = false;
        return true;
    }
    case QEvent::Leave:
        SetPreselected(0);
        return false;
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress: {
        auto* e = static_cast<QKeyEvent*>(event);
        // While a point pick waits, the keys of a coordinate are text for the point field, not
        // the view's shortcuts (1, 3, 7 and 0 turn the camera otherwise).
        if (m_request == Request::Point && !e->text().isEmpty() &&
            QStringLiteral("0123456789.,-+@ eE").contains(e->text()[0]) &&
            !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            // Accepting a ShortcutOverride makes Qt deliver the key as an ordinary KeyPress
            // instead of running a shortcut. PointTyped is sent for the KeyPress alone, so each
            // character arrives once.
            e->accept();
            if (event->type() == QEvent::KeyPress)
                emit PointTyped(e->text());
            return true;
        }
        if (event->type() == QEvent::ShortcutOverride)
            return false;
        if (e->matches(QKeySequence::SelectAll) && Selecting()) {
            Apply(Queries().AllSelectable(Mask()), Combine::Replace);
            return true;
        }
        if (e->key() == Qt::Key_Tab && e->modifiers() == Qt::NoModifier) {
            // Goes on at the place of the current stack, or at the pointer when there is none.
            QPoint at = m_stack.empty() ? m_view.mapFromGlobal(QCursor::pos()) : m_stackAt;
            // Read before StackAt, which moves the index and may replace the stack.
            uint32_t before = m_stack.empty() ? 0 : m_stack[m_stackIndex];
            uint32_t next = StackAt(at, true);
            SetPreselected(next);
            // After a click here, the selection takes the next entity in place of the one clicked.
            if (Selecting() && m_clickedHere && before && next && before != next) {
                Apply({before}, Combine::Toggle);
                Apply({next}, Combine::Add);
            }
            return true; // Tab never leaves the view for the next widget
        }
        return false;
    }
    default:
        return false;
    }
}

// Words the mask for a prompt: one kind gives "a A", two "a A or B", three "a A, B or C"; none, or
// more than three, give "an entity". Type numbers 0 to 63 are tried.
QString ViewInteraction::ExpectedKinds(TypeMask mask)
{
    QStringList kinds;
    for (uint16_t t = 0; t < 64; ++t)
        if (mask.Admits(t) && IsKnownType(t) && t != type::EmbeddedFile)
            kinds << QString::fromStdString(TypeName(t));
    if (kinds.isEmpty() || kinds.size() > 3)
        return tr("an entity");
    const QString last = kinds.takeLast();
    return tr("a %1").arg(kinds.isEmpty() ? last : kinds.join(", ") + tr(" or ") + last);
}

// Receives the clicks the filter let through. Meaning depends on the waiting request: without one,
// or while selecting, a click changes the selection; for an entity or a point it supplies the
// answer and ends the wait.
void ViewInteraction::OnClicked(QPoint pixel, Qt::MouseButton button)
{
    if (button == Qt::RightButton) {
        if (m_loop && m_request == Request::Select)
            m_loop->exit(1);
        return;
    }
    if (button != Qt::LeftButton || m_host.InDynamicLoop())
        return;
    switch (m_request) {
    case Request::None:
    case Request::Select: {
        // The first click takes the entity that hovering showed; only a repeated one steps on.
        uint32_t h = StackAt(pixel, m_clickedHere);
        // Read after StackAt, which clears the flag when the place is new, so this is true just
        // for a repeated click at one place.
        bool cycled = m_clickedHere;
        m_clickedHere = true;
        SetPreselected(h);
        Combine how = m_modifiers & Qt::ControlModifier ? Combine::Toggle
                      : m_modifiers & Qt::ShiftModifier ? Combine::Add
                                                        : Combine::Replace;
        if (!h) {
            if (how == Combine::Replace)
                Apply({}, Combine::Replace);
            break;
        }
        // A second plain click at the same place takes the next entity behind in place of the first.
        if (cycled && how != Combine::Replace && m_stack.size() > 1) {
            // The entity the previous click took, one step back with wrapping: index 0 of 3 gives
            // 2. Adding the size first keeps the unsigned index from going below zero.
            uint32_t before = m_stack[(m_stackIndex + m_stack.size() - 1) % m_stack.size()];
            Apply({before}, Combine::Toggle);
            how = Combine::Add;
        }
        Apply({h}, how);
        break;
    }
    case Request::Entity: {
        uint32_t h = StackAt(pixel, m_clickedHere);
        m_clickedHere = true;
        if (h) {
            AnswerPick(h);
        } else if (const std::vector<uint32_t> other = Queries().EntitiesAt(Centre(pixel), PickRadius);
                   !other.empty() && m_prompt) {
            // Something is there, but not of a kind the request takes: say what it wants.
            const Entity* e = m_host.GetDrawing().Find(other.front());
            m_prompt(tr("That is a %1; %2 is expected here. %3")
                         .arg(QString::fromStdString(e ? TypeName(e->type) : std::string("entity")),
                              ExpectedKinds(m_mask), m_requestPrompt));
        }
        break;
    }
    case Request::Point: {
        // Queried again for the clicked pixel; without a snap there, the view plane gives the
        // point.
        std::optional<SnapPoint> snap = Queries().SnapAt(Centre(pixel), SnapRadius);
        Vec3 p = snap ? snap->world : m_view.ViewPlanePointAt(pixel);
        // A camera out where its lengths overflow sees no point anywhere: that click answers nothing.
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z))
            return;
        m_point = p;
        m_loop->exit(1);
        break;
    }
    }
}

// Answers a waiting point request from text. After a last point of (10, 5, 0), "@1, 0, 2" gives
// (11, 5, 2). A refusal returns false with the reason and leaves the request waiting.
bool ViewInteraction::EnterPoint(const QString& text, QString* error)
{
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    if (!WaitingForPoint())
        return fail(tr("No point is asked for now"));
    QString t = text.trimmed();
    bool relative = t.startsWith('@');
    if (relative)
        t = t.mid(1);
    // Commas, semicolons and blanks all separate, so a comma is no decimal sign: "1,5 2 3" makes
    // four parts and is refused.
    const QStringList parts = t.split(QRegularExpression(QStringLiteral("[,;\\s]+")), Qt::SkipEmptyParts);
    if (parts.size() != 3)
        return fail(tr("Type three numbers: x, y, z (or @dx, dy, dz from the last point)"));
    double v[3];
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        v[i] = parts[i].toDouble(&ok);
        if (!ok || !std::isfinite(v[i]))
            return fail(tr("\"%1\" is not a number").arg(parts[i]));
    }
    Vec3 p{v[0], v[1], v[2]};
    if (relative) {
        if (!m_lastPoint)
            return fail(tr("There is no last point yet: give x, y, z"));
        p = *m_lastPoint + p;
    }
    m_point = p;
    m_loop->exit(1);
    return true;
}

// Lets the user build a separate selection and returns it in the order of choosing. A cancel gives
// an empty list, just as finishing with nothing selected does.
std::vector<uint32_t> ViewInteraction::SelectEntities(const Drawing&, TypeMask mask)
{
    // Checked here and not left to Wait, since the lines below would already have wiped the
    // selection of the request in progress.
    if (m_loop)
        return {};
    m_mask = mask;
    m_hostOrder = m_order;
    m_selection.clear();
    m_order.clear();
    m_view.SetSelection({});
    int r = Wait(Request::Select,
                 tr("Click, Shift+click adds, Ctrl+click toggles, drag a box, Ctrl+A selects all; "
                    "Enter or right click finishes, Escape cancels"));
    // Copied before Apply below replaces m_order with the host's selection.
    std::vector<uint32_t> chosen = r ? m_order : std::vector<uint32_t>{};
    // The host's own selection comes back once the request is answered.
    std::vector<uint32_t> host;
    // Empties m_hostOrder for the next request. Apply then drops the handles that have left the
    // drawing meanwhile.
    host.swap(m_hostOrder);
    Apply(host, Combine::Replace);
    return chosen;
}

uint32_t ViewInteraction::PickEntity(const Drawing&, TypeMask mask)
{
    m_mask = mask;
    m_entity = 0;
    int r = Wait(Request::Entity,
                 tr("Pick %1: Tab takes the next one behind (Escape to cancel)").arg(ExpectedKinds(mask)));
    return r ? m_entity : 0;
}

// The mode changes only the prompt; the pick itself is the same.
std::optional<Vec3> ViewInteraction::PickPoint(const Drawing&, uint16_t mode)
{
    return PickPointFor(mode == 1 ? tr("Pick a point of the direction, or type x, y, z (Escape to cancel)")
                                  : tr("Pick a point, or type x, y, z (Escape to cancel)"));
}

std::optional<Vec3> ViewInteraction::PickPointFor(const QString& prompt)
{
    m_point.reset();
    if (!Wait(Request::Point, prompt))
        return std::nullopt;
    // Only an answered pick moves the base for "@" input; a cancelled one leaves it where it was.
    m_lastPoint = m_point;
    return m_point;
}

std::optional<uint8_t> ViewInteraction::ChooseColour(uint8_t current)
{
    return PaletteDialog::Choose(m_host.GetPalette(), current, m_view.window());
}

void ViewInteraction::ProcessPendingEvents(int step)
{
    if (step == 1) {
        m_lastDrawn.clear(); // a new loop: its first frame is drawn whatever it shows
        // Without a valid start time, WaitForNextStep does not hold back the first step.
        m_lastStep.invalidate();
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// Outside the dynamic loop this asks for a repaint and reports it. Inside, it paints directly if
// something moved and then waits out the rest of the step, so it also sets the loop's speed.
void ViewInteraction::Redraw()
{
    if (!m_host.InDynamicLoop()) {
        m_view.Invalidate();
        emit Redrawn();
        return;
    }
    // A frame of the dynamic loop, when it shows something new (a paused run draws every entity
    // where it was). Anything else that changes the view (the camera) repaints through events.
    if (DrawnMoved())
        m_view.PaintNow();
    m_afterLoop.start();
    WaitForNextStep();
}

// Compares the drawn matrices with those of the last call and stores the new ones. The comparison
// is by bytes, so even a zero that changes its sign counts as a move.
bool ViewInteraction::DrawnMoved()
{
    const size_t n = m_host.DrawnCount();
    bool moved = n != m_lastDrawn.size();
    m_lastDrawn.resize(n);
    // Goes on after the first difference, because the remaining matrices must be stored for the
    // next comparison; a changed count stores them all.
    for (size_t i = 0; i < n; ++i) {
        const Mat4& m = m_host.DrawnMatrixAt(i);
        if (moved || std::memcmp(&m, &m_lastDrawn[i], sizeof(Mat4)) != 0) {
            moved = true;
            m_lastDrawn[i] = m;
        }
    }
    return moved;
}

// Holds the loop to m_stepRate steps a second; a rate of 0 means no waiting. At 25 a step lasts 40
// ms, so after 32.5 ms of work 7.5 ms are left.
void ViewInteraction::WaitForNextStep()
{
    if (m_stepRate > 0 && m_lastStep.isValid()) {
        const qint64 interval = 1000000000LL / m_stepRate;
        const qint64 left = interval - m_lastStep.nsecsElapsed();
        if (left > 0) {
            // Sleeping in the event loop: the user's clicks and the view's paints go on meanwhile.
            QEventLoop wait;
            QTimer due;
            due.setSingleShot(true);
            due.setTimerType(Qt::PreciseTimer);
            connect(&due, &QTimer::timeout, &wait, &QEventLoop::quit);
            // Rounded up to whole milliseconds, 7.5 to 8, so that the step does not end early.
            due.start(static_cast<int>((left + 999999) / 1000000));
            wait.exec();
        }
    }
    // Restarted after the wait, so time lost in a slow step is not made up by shortening later
    // ones.
    m_lastStep.start();
}

} // namespace ostrana
