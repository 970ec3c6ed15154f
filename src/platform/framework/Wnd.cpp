/*
 * Gives window objects their behaviour on top of Qt widgets: lookup of child controls, text,
 * geometry, posted commands and destruction. A global depth counts the handlers now running. While
 * it is above zero, DestroyWindow only hides the window and queues it; when the outermost handler
 * leaves, a call posted to the event loop finishes the job. Calls that run later carry a weak life
 * token, so they are dropped if their object has gone in the meantime. Most methods do nothing, or
 * return an empty value, once the widget is gone.
 */
#include "Wnd.h"

#include "Button.h"
#include "ComboBox.h"
#include "Edit.h"
#include "QtText.h"
#include "SliderCtrl.h"
#include "Static.h"
#include "WndImpl.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QSlider>
#include <QTextEdit>

#include <utility>
#include <vector>

namespace fw {
namespace {

// Raised by EnterDispatch and lowered by LeaveDispatch, which must be paired: a missed leave would
// hold back queued destructions for good.
int g_depth = 0;

// The raw pointer may be used only after the life token has been found unexpired, since the object
// can be deleted while it waits here.
struct PendingDestroy {
    std::weak_ptr<char> life;
    CWnd* wnd;
};
std::vector<PendingDestroy>& Pending()
{
    static std::vector<PendingDestroy> pending;
    return pending;
}
// Keeps at most one finishing call waiting in the event loop.
bool g_finishQueued = false;

// A wrapper of the class that fits the control, so that callers may cast to it.
std::unique_ptr<CWnd> MakeWrapperFor(QWidget* w)
{
    if (qobject_cast<QSlider*>(w))
        return std::make_unique<CSliderCtrl>();
    if (qobject_cast<QComboBox*>(w))
        return std::make_unique<CComboBox>();
    if (qobject_cast<QAbstractButton*>(w))
        return std::make_unique<CButton>();
    if (qobject_cast<QLineEdit*>(w) || qobject_cast<QTextEdit*>(w))
        return std::make_unique<CEdit>();
    if (qobject_cast<QLabel*>(w) || qobject_cast<QGroupBox*>(w))
        return std::make_unique<CStatic>();
    return std::make_unique<CWnd>();
}

} // namespace

// Carries out the final teardown. The object is detached from its widget before anything is
// deleted, and PostNcDestroy comes last because an override may delete the object.
void DestroyNow(CWnd& wnd)
{
    CWnd::Impl& impl = wnd.GetImpl();
    impl.destroyPending = false;
    // These wrappers are attached to child widgets without owning them, so dropping them leaves
    // the children to be deleted with their parent widget.
    impl.items.clear();
    QWidget* w = impl.widget.data();
    // Cleared before the delete, so code that runs during it finds no window here.
    impl.widget = nullptr;
    if (impl.ownsWidget && w)
        delete w;
    impl.ownsWidget = false;
    Dispatch([&] { WndAccess::PostNcDestroy(wnd); }); // may delete wnd: nothing touches it after
}

namespace {

void FinishPendingDestroys()
{
    g_finishQueued = false;
    // A nested event loop can deliver this call while a handler is still on the stack.
    if (g_depth > 0)
        return; // LeaveDispatch queues us again
    std::vector<PendingDestroy> pending;
    // Works on a private copy, because a PostNcDestroy handler may destroy further windows and so
    // add to the shared list during the loop.
    pending.swap(Pending());
    for (auto& p : pending)
        if (!p.life.expired() && p.wnd->GetImpl().destroyPending)
            DestroyNow(*p.wnd);
}

void QueueFinish()
{
    if (g_finishQueued || Pending().empty())
        return;
    g_finishQueued = true;
    // This token never expires, so PostCall cannot drop the finishing call.
    static auto always = std::make_shared<char>();
    PostCall(always, FinishPendingDestroys);
}

} // namespace

void EnterDispatch()
{
    ++g_depth;
}

void LeaveDispatch()
{
    // Only the outermost leave queues the work; with two nested handlers the inner one takes the
    // depth from 2 to 1 and does nothing more.
    if (--g_depth == 0)
        QueueFinish();
}

int DispatchDepth()
{
    return g_depth;
}

// Runs the call later from the application's event loop, never inside this function. The life
// token is tested at that moment, not when the call is posted.
void PostCall(std::weak_ptr<char> life, std::function<void()> call)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return; // no event loop will ever run it
    QMetaObject::invokeMethod(
        app,
        [life = std::move(life), call = std::move(call)] {
            if (!life.expired())
                call();
        },
        Qt::QueuedConnection);
}

// Links without ownership: destroying the window object leaves the widget alive. AdoptWidget is
// the variant that takes ownership.
void AttachWidget(CWnd& wnd, QWidget* widget, CWnd* parent)
{
    CWnd::Impl& impl = wnd.GetImpl();
    impl.widget = widget;
    impl.ownsWidget = false;
    impl.parent = parent;
}

void AdoptWidget(CWnd& wnd, QWidget* widget, CWnd* parent)
{
    AttachWidget(wnd, widget, parent);
    wnd.GetImpl().ownsWidget = true;
}

QWidget* WidgetOf(const CWnd* wnd)
{
    return wnd ? wnd->GetImpl().widget.data() : nullptr;
}

CWnd::CWnd() : m_impl(std::make_unique<Impl>()) {}

void ReleaseWidget(QWidget* widget)
{
    if (!widget)
        return;
    // Inside a handler the widget may be the very one whose event is being processed, so it is
    // hidden now and deleted later by the event loop.
    if (g_depth == 0) {
        delete widget;
        return;
    }
    widget->hide();
    widget->deleteLater();
}

CWnd::~CWnd()
{
    // Destroyed without DestroyWindow (an object on the stack, or the host closing the module's
    // dialog from inside one of its handlers): the window goes with it, without the final step,
    // which belongs to the object being destroyed here.
    if (m_impl->ownsWidget)
        ReleaseWidget(m_impl->widget.data());
}

bool CWnd::IsWindow() const
{
    // A window waiting for destruction already counts as gone, although its hidden widget still
    // exists.
    return !m_impl->widget.isNull() && !m_impl->destroyPending;
}

int CWnd::GetDlgCtrlID() const
{
    if (!m_impl->widget)
        return 0;
    bool ok = false;
    // Control ids are stored as Qt object names: "1001" gives 1001, and a name that is not a
    // number gives 0.
    int id = m_impl->widget->objectName().toInt(&ok);
    return ok ? id : 0;
}

CWnd* CWnd::GetParent() const
{
    return m_impl->parent;
}

// Returns a wrapper that this window owns and reuses on later calls, so callers must not delete
// it. It stays valid until the window is destroyed or its control is replaced.
CWnd* CWnd::GetDlgItem(int id) const
{
    if (!m_impl->widget)
        return nullptr;
    auto it = m_impl->items.find(id);
    if (it != m_impl->items.end() && it->second->IsWindow())
        return it->second.get();
    // Direct children only: a control's own parts are not the dialog's items.
    QWidget* child = m_impl->widget->findChild<QWidget*>(QString::number(id), Qt::FindDirectChildrenOnly);
    if (!child)
        return nullptr;
    auto wrapper = MakeWrapperFor(child);
    AttachWidget(*wrapper, child, const_cast<CWnd*>(this));
    CWnd* raw = wrapper.get();
    // Also frees a stale wrapper kept under this id whose widget has gone.
    m_impl->items[id] = std::move(wrapper);
    return raw;
}

void CWnd::ShowWindow(int cmd)
{
    if (QWidget* w = m_impl->widget) {
        // Placed once: shown again (after a pick, say) a window stays where the user left it,
        // also after moving it by its title bar, instead of being centred anew.
        if (cmd == 0) {
            if (w->isWindow())
                w->setAttribute(Qt::WA_Moved, true);
            w->hide();
        } else {
            // Shown before the attribute is set, so Qt can still place the window on its first
            // appearance.
            w->show();
            if (w->isWindow())
                w->setAttribute(Qt::WA_Moved, true);
        }
    }
}

bool CWnd::IsWindowVisible() const
{
    return m_impl->widget && m_impl->widget->isVisible();
}

void CWnd::EnableWindow(bool enable)
{
    if (QWidget* w = m_impl->widget)
        w->setEnabled(enable);
}

bool CWnd::IsWindowEnabled() const
{
    return m_impl->widget && m_impl->widget->isEnabled();
}

void CWnd::SetWindowText(const std::string& text)
{
    QWidget* w = m_impl->widget;
    if (!w)
        return;
    QString t = ToQString(text);
    // Each kind of control keeps its text in its own place.
    if (w->isWindow())
        w->setWindowTitle(t);
    else if (auto* b = qobject_cast<QAbstractButton*>(w))
        b->setText(t);
    else if (auto* l = qobject_cast<QLabel*>(w))
        l->setText(t);
    else if (auto* e = qobject_cast<QLineEdit*>(w))
        e->setText(t);
    else if (auto* m = qobject_cast<QTextEdit*>(w)) {
        m->setPlainText(t);
        // setAlignment acts on the selected paragraphs, so all the text is selected first; moving
        // the cursor to the start afterwards drops the selection.
        m->selectAll();
        m->setAlignment(m->property("fwAlignment").isValid()
                            ? Qt::Alignment(m->property("fwAlignment").toInt())
                            : Qt::AlignLeft);
        m->moveCursor(QTextCursor::Start);
    } else if (auto* g = qobject_cast<QGroupBox*>(w))
        g->setTitle(t);
    else if (auto* c = qobject_cast<QComboBox*>(w)) {
        // A box that isn't editable ignores the text; its selection is left as it was.
        if (c->isEditable())
            c->setEditText(t);
    } else
        w->setWindowTitle(t); // any other window keeps it as its title
}

std::string CWnd::GetWindowText() const
{
    QWidget* w = m_impl->widget;
    if (!w)
        return {};
    QString t;
    if (w->isWindow())
        t = w->windowTitle();
    else if (auto* b = qobject_cast<QAbstractButton*>(w))
        t = b->text();
    else if (auto* l = qobject_cast<QLabel*>(w))
        t = l->text();
    else if (auto* e = qobject_cast<QLineEdit*>(w))
        t = e->text();
    else if (auto* m = qobject_cast<QTextEdit*>(w))
        t = m->toPlainText();
    else if (auto* g = qobject_cast<QGroupBox*>(w))
        t = g->title();
    else if (auto* c = qobject_cast<QComboBox*>(w))
        t = c->currentText();
    else
        t = w->windowTitle();
    return FromQString(t);
}

CRect CWnd::GetWindowRect() const
{
    QWidget* w = m_impl->widget;
    if (!w)
        return {};
    QRect r = w->frameGeometry();
    // A child's frameGeometry is relative to its parent, so its corner is mapped to the screen; a
    // top-level window's is already in screen coordinates and includes the frame.
    QPoint tl = w->isWindow() ? r.topLeft() : w->mapToGlobal(QPoint(0, 0));
    // Adding the size gives the exclusive edge: left 10 and width 100 make right 110, where
    // QRect::right() would say 109.
    return {tl.x(), tl.y(), tl.x() + r.width(), tl.y() + r.height()};
}

CRect CWnd::GetClientRect() const
{
    QWidget* w = m_impl->widget;
    return w ? CRect{0, 0, w->width(), w->height()} : CRect{};
}

void CWnd::MoveWindow(const CRect& rect, bool repaint)
{
    if (QWidget* w = m_impl->widget) {
        // Children are placed relative to their parent. For a top-level window Qt's geometry
        // leaves out the frame, unlike the rectangle GetWindowRect returns.
        w->setGeometry(rect.left, rect.top, rect.Width(), rect.Height());
        if (repaint)
            w->update();
    }
}

void CWnd::ClientToScreen(CPoint& point) const
{
    if (QWidget* w = m_impl->widget) {
        QPoint p = w->mapToGlobal(QPoint(point.x, point.y));
        point = {p.x(), p.y()};
    }
}

void CWnd::ScreenToClient(CPoint& point) const
{
    if (QWidget* w = m_impl->widget) {
        QPoint p = w->mapFromGlobal(QPoint(point.x, point.y));
        point = {p.x(), p.y()};
    }
}

void CWnd::SetFocus()
{
    if (QWidget* w = m_impl->widget)
        w->setFocus(Qt::OtherFocusReason);
}

void CWnd::SetForegroundWindow()
{
    if (QWidget* w = m_impl->widget) {
        w->raise();
        w->activateWindow();
    }
}

void CWnd::Invalidate()
{
    if (QWidget* w = m_impl->widget)
        w->update();
}

void CWnd::UpdateWindow()
{
    // Paints before returning, whereas Invalidate only schedules a repaint.
    if (QWidget* w = m_impl->widget)
        w->repaint();
}

void CWnd::PostCommand(int id)
{
    // Capturing the raw pointer relies on the life token: if this object is deleted first, the
    // command is silently dropped.
    PostCall(m_impl->life, [this, id] { Dispatch([&] { OnCommand(id); }); });
}

bool CWnd::DestroyWindow()
{
    // A second call, even while the first is still waiting, gives false, so a window is queued
    // only once.
    if (!m_impl->widget || m_impl->destroyPending)
        return false;
    // The caller may be a handler of this window, so its widget must outlive the call. True here
    // means accepted, not yet destroyed.
    if (g_depth > 0) {
        m_impl->widget->hide();
        m_impl->destroyPending = true;
        Pending().push_back({m_impl->life, this});
        return true;
    }
    DestroyNow(*this);
    return true;
}

bool CWnd::OnCommand(int)
{
    return false;
}

void CWnd::OnHScroll(unsigned, unsigned, CWnd*) {}
void CWnd::OnComboNotify(int, unsigned) {}
void MarkModuleWindow(QWidget* window)
{
    if (window != nullptr)
        window->setProperty("fwModuleWindow", true);
}

bool IsModuleWindow(const QWidget* window)
{
    // The mark is looked up on the top-level window, so any widget inside a marked window counts
    // too.
    return window != nullptr && window->window()->property("fwModuleWindow").toBool();
}

void CWnd::OnSetFocus() {}
void CWnd::OnSize(int, int) {}
void CWnd::OnKillFocus() {}
void CWnd::PostNcDestroy() {}

} // namespace fw
