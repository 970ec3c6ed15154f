/*
 * Gives the view its explode lines through an overlay source that is asked again for each frame
 * drawn, so the lines follow the drawing without being set anew. The menu entry turns the
 * drawing's setting over; with the setting off the source returns no lines.
 */
#include "host/app/ExplodeLineOverlay.h"

#include "host/app/DrawingView.h"
#include "host/core/ExplodeRoutes.h"

#include <QAction>
#include <QMenu>

namespace ostrana {

std::vector<OverlayPolyline> ExplodeLineOverlay(const Host& host, const WorkView* shown, uint32_t rgb)
{
    const Drawing& d = host.GetDrawing();
    if (!d.ShowsExplodeLines())
        return {};
    std::vector<ExplodeLine> lines;
    if (shown) {
        // A copy, so reading the record leaves the drawing's own camera alone.
        Camera camera = d.GetCamera();
        camera.FromRecord(shown->viewRecord.data()); // the work view's camera decides what 1 % is
        lines = WorkViewExplodeLines(d, *shown, ExplodeLineThreshold(camera));
    } else {
        lines = RunExplodeLines(host, ExplodeLineThreshold(d.GetCamera()));
    }
    std::vector<OverlayPolyline> overlay;
    overlay.reserve(lines.size());
    for (ExplodeLine& l : lines)
        overlay.push_back(OverlayPolyline{std::move(l.points), rgb, true});
    return overlay;
}

void SetExplodeLineColour(const Host& host, DrawingView& view, uint32_t rgb)
{
    // Replaces the source set before, and with it the colour. The host is held by reference and
    // must outlive the source.
    view.SetOverlaySource(
        [&host, rgb](const WorkView* shown) { return ExplodeLineOverlay(host, shown, rgb); });
}

QAction* AddExplodeLines(Host& host, DrawingView& view, QMenu* viewMenu)
{
    host.SetKeepRoutes(true);
    SetExplodeLineColour(host, view, ExplodeLineColour);
    QAction* action = viewMenu->addAction(QObject::tr("Explode &Lines"));
    action->setObjectName("explodeLines");
    action->setCheckable(true);
    // The setting belongs to the drawing and can change while the menu is closed, so the mark is
    // read when the menu opens.
    QObject::connect(viewMenu, &QMenu::aboutToShow, action,
                     [&host, action] { action->setChecked(host.GetDrawing().ShowsExplodeLines()); });
    // Each choice turns the drawing's setting over, whatever the check mark showed last.
    QObject::connect(action, &QAction::triggered, action, [&host, &view, action] {
        Drawing& d = host.GetDrawing();
        d.SetShowExplodeLines(!d.ShowsExplodeLines());
        action->setChecked(d.ShowsExplodeLines());
        view.Invalidate();
    });
    return action;
}

} // namespace ostrana
