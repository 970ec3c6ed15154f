/*
 * Points a camera along one of seven fixed directions and fills a menu with the actions for that,
 * for fitting, for the display mode and for the axis triad. A standard view action shows the
 * model, turns the camera of the host's drawing and then fits the view. The actions hold the view
 * and the host by reference, so both must live as long as the actions can be triggered.
 */
#include "host/app/StandardViews.h"

#include "host/app/DrawingView.h"
#include "host/core/Host.h"

#include <QActionGroup>
#include <QMenu>
#include <cmath>

namespace ostrana {

void TurnToStandardView(Camera& camera, StandardView view)
{
    // The direction from the target to the eye, opposite to the line of sight.
    Vec3 towardsEye;
    switch (view) {
    case StandardView::Front:
        towardsEye = {0, -1, 0};
        break;
    case StandardView::Back:
        towardsEye = {0, 1, 0};
        break;
    case StandardView::Top:
        towardsEye = {0, 0, 1};
        break;
    case StandardView::Bottom:
        towardsEye = {0, 0, -1};
        break;
    case StandardView::Left:
        towardsEye = {-1, 0, 0};
        break;
    case StandardView::Right:
        towardsEye = {1, 0, 0};
        break;
    case StandardView::Isometric:
        // Scaled to length 1 like the others; left as it is, its length of about 1.73 would push
        // the eye out by that factor.
        towardsEye = Vec3{1, -1, 1}.Normalised();
        break;
    }
    // Measured before the eye moves. An eye on its target or an overflowed length gives no usable
    // distance, so twice the height stands in, at least 1: a height of 10 gives 20, one of 0.2
    // gives 1.
    double distance = (camera.eye - camera.target).Length();
    if (!std::isfinite(distance) || distance < 1e-9)
        distance = std::max(camera.height * 2, 1.0);
    // Up stays the world's z: seen from above or below, the view's own frame puts y upwards.
    camera.up = {0, 0, 1};
    camera.eye = camera.target + towardsEye * distance;
}

void AddViewCommands(QMenu& menu, DrawingView& view, Host& host)
{
    QAction* fit = menu.addAction(QObject::tr("&Fit All"), &view, [&view] { view.FitAll(); });
    fit->setShortcuts({QKeySequence(Qt::Key_Home), QKeySequence(Qt::Key_F)});

    QMenu* standard = menu.addMenu(QObject::tr("&Standard Views"));
    struct Entry {
        const char* text;
        StandardView which;
        int key;
    };
    const Entry entries[] = {
        {"&Front", StandardView::Front, Qt::Key_1},
        {"&Back", StandardView::Back, int(Qt::CTRL) | Qt::Key_1},
        {"&Top", StandardView::Top, Qt::Key_7},
        {"Botto&m", StandardView::Bottom, int(Qt::CTRL) | Qt::Key_7},
        {"&Left", StandardView::Left, int(Qt::CTRL) | Qt::Key_3},
        {"&Right", StandardView::Right, Qt::Key_3},
        {"&Isometric", StandardView::Isometric, Qt::Key_0},
    };
    for (const Entry& e : entries) {
        // Copied for the lambda, which lives on with the action after the table is gone.
        StandardView which = e.which;
        QAction* a = standard->addAction(QObject::tr(e.text), &view, [&view, &host, which] {
            view.ShowModel();
            TurnToStandardView(host.GetDrawing().GetCamera(), which);
            view.FitAll();
        });
        // Qt marks the number pad's digits with their own modifier, so each key needs a second
        // sequence.
        a->setShortcuts({QKeySequence(e.key), QKeySequence(e.key | Qt::KeypadModifier)});
    }

    menu.addSeparator();
    // The group is exclusive by default: checking one mode unchecks the others.
    auto* modes = new QActionGroup(&menu);
    struct Mode {
        const char* text;
        DisplayMode mode;
    };
    for (Mode m :
         {Mode{"S&haded", DisplayMode::Shaded}, Mode{"Shaded with &Edges", DisplayMode::ShadedWithEdges},
          Mode{"&Wireframe", DisplayMode::Wireframe}}) {
        QAction* a = menu.addAction(QObject::tr(m.text));
        a->setCheckable(true);
        a->setActionGroup(modes);
        a->setChecked(view.GetDisplayMode() == m.mode);
        DisplayMode mode = m.mode;
        // Uses triggered, which setChecked does not emit, so neither the initial check nor the
        // mode that loses its check calls back.
        QObject::connect(a, &QAction::triggered, &view, [&view, mode] { view.SetDisplayMode(mode); });
    }
    QAction* triad = menu.addAction(QObject::tr("A&xis Triad"));
    triad->setCheckable(true);
    triad->setChecked(view.AxisTriadVisible());
    // Connected after the initial setChecked, so that building the menu does not call into the
    // view.
    QObject::connect(triad, &QAction::toggled, &view, [&view](bool on) { view.SetAxisTriadVisible(on); });
    menu.addSeparator();
}

} // namespace ostrana
