/*
 * Finds the first visible top-level window, menus left out, whose transient parent is the host
 * window's native window.
 */
#include "host/app/ModuleWindows.h"

#include <QApplication>
#include <QMenu>
#include <QWidget>
#include <QWindow>

namespace ostrana {

QWidget* OpenModuleWindow(const QWidget* hostWindow)
{
    const QWindow* owner = hostWindow != nullptr ? hostWindow->windowHandle() : nullptr;
    // Comparing with a null owner below would match windows that nobody owns.
    if (owner == nullptr)
        return nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w == hostWindow || !w->isVisible() || qobject_cast<QMenu*>(w) != nullptr)
            continue;
        if (const QWindow* handle = w->windowHandle();
            handle != nullptr && handle->transientParent() == owner)
            return w;
    }
    return nullptr;
}

} // namespace ostrana
