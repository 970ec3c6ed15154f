// View > Explode lines in the desktop host: the host core's explode lines (ExplodeRoutes.h) drawn
// by the view as dashed overlay lines, in the model while a run draws bodies displaced and in a work
// view's picture. Whether they show is a setting of the drawing, saved with it.
#pragma once

#include "host/app/Renderer.h"

#include <cstdint>
#include <vector>

class QAction;
class QMenu;

namespace ostrana {

class DrawingView;

inline constexpr uint32_t ExplodeLineColour = 0xF2F4F7;      // over the view's dark background
inline constexpr uint32_t ExplodeLinePrintColour = 0x1E1E1E; // over white paper, or nothing

// The lines of what is shown (a work view, or nullptr for the model) when the drawing shows them.
std::vector<OverlayPolyline> ExplodeLineOverlay(const Host& host, const WorkView* shown, uint32_t rgb);
// The view's explode lines from now on in this colour.
void SetExplodeLineColour(const Host& host, DrawingView& view, uint32_t rgb);
// Lets the host keep the routes of every run, gives the view its explode lines and adds the
// checkable View > Explode lines to the menu.
QAction* AddExplodeLines(Host& host, DrawingView& view, QMenu* viewMenu);

} // namespace ostrana
