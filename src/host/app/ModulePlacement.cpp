/*
 * Watches the show and hide events of the whole application and places the windows whose transient
 * parent is the host's window. On its first show a window gets its stored position if it would
 * still meet the host's screen there, otherwise one from BesideView; on each hide its position is
 * stored.
 */
#include "host/app/ModulePlacement.h"

#include <QApplication>
#include <QEvent>
#include <QMenu>
#include <QScreen>
#include <QSettings>
#include <QWidget>
#include <QWindow>

namespace ostrana {

namespace {

constexpr int Gap = 8;

QSettings Profile()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, "Ostrana", "ostrana-host");
}

QString Key(const QWidget* w)
{
    return "ModuleWindows/" + (w->objectName().isEmpty() ? w->windowTitle() : w->objectName());
}

} // namespace

ModulePlacement::ModulePlacement(QWidget& host, QWidget& view) : QObject(&host), m_host(host), m_view(view)
{
    qApp->installEventFilter(this);
}

QPoint ModulePlacement::BesideView(const QRect& hostFrame, const QRect& view, const QSize& window,
                                   const QRect& screen)
{
    // right() is the last column inside: with the frame ending at 999, a window 300 wide starts at
    // 1007 and ends at 1306. On a screen ending at 1199, with the view ending at 989, x becomes
    // the lesser of 900 and 690.
    int x = hostFrame.right() + Gap;
    // No room beside the window: at the screen's right edge, over as little of the view as can be.
    if (x + window.width() - 1 > screen.right())
        x = std::min(screen.right() + 1 - window.width(), view.right() + 1 - window.width());
    x = std::max(x, screen.left());
    // clamp needs an upper bound not below the lower one; a window taller than the screen sits at
    // its top.
    const int y = std::clamp(view.top() + Gap, screen.top(),
                             std::max(screen.top(), screen.bottom() + 1 - window.height()));
    return QPoint(x, y);
}

bool ModulePlacement::IsModuleWindow(const QWidget* w) const
{
    if (w == nullptr || w == &m_host || !w->isWindow() || qobject_cast<const QMenu*>(w) != nullptr)
        return false;
    const QWindow* handle = w->windowHandle();
    return handle != nullptr && m_host.windowHandle() != nullptr &&
           handle->transientParent() == m_host.windowHandle();
}

bool ModulePlacement::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::Show && type != QEvent::Hide)
        return false;
    auto* w = qobject_cast<QWidget*>(watched);
    if (!IsModuleWindow(w))
        return false;
    if (type == QEvent::Hide) {
        // The frame's corner is what move takes, so storing and restoring do not shift the window
        // by its title bar.
        Profile().setValue(Key(w), w->frameGeometry().topLeft());
        return false;
    }
    // Placed once per widget: shown again, it stays where it is.
    if (w->property("ostranaPlaced").toBool())
        return false;
    w->setProperty("ostranaPlaced", true);
    const QRect screen =
        (m_host.screen() ? m_host.screen() : QGuiApplication::primaryScreen())->availableGeometry();
    const QVariant kept = Profile().value(Key(w));
    QPoint at;
    if (kept.canConvert<QPoint>() && screen.intersects(QRect(kept.toPoint(), w->frameGeometry().size())))
        at = kept.toPoint();
    else
        at = BesideView(m_host.frameGeometry(), QRect(m_view.mapToGlobal(QPoint(0, 0)), m_view.size()),
                        w->frameGeometry().size(), screen);
    w->move(at);
    return false;
}

} // namespace ostrana
