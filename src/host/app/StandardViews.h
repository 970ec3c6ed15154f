// The View menu's camera commands: the seven standard views (front, back, top, bottom, left,
// right, isometric) on the keys 1, Ctrl+1, 7, Ctrl+7, Ctrl+3, 3 and 0 (the number pad's too), Fit
// All on Home and F, the display modes and the axis triad. The world's z axis is up; the front
// view looks along +y.
#pragma once

#include "host/core/Views.h"

class QMenu;

namespace ostrana {

class DrawingView;
class Host;

enum class StandardView { Front, Back, Top, Bottom, Left, Right, Isometric };

// Turns the camera to look at its target from that side, at the distance it had.
void TurnToStandardView(Camera& camera, StandardView view);
// Adds the commands to the menu (their shortcuts work while the window is active).
void AddViewCommands(QMenu& menu, DrawingView& view, Host& host);

} // namespace ostrana
