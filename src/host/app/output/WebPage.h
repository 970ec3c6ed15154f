// The explosion as one web page that works offline from disk: the animated GLB (AnimatedGltf.h)
// and three.js inlined, with play and pause, a slider with its percentage, the variations, the
// parts list (a click lights a part up, hovering a body shows its name), the explode lines, fit
// and orbit. The address opens a state: page.html#t=0.5 is 50 %, &v=NAME picks a variation,
// &lines=0 hides the explode lines, &fit=1 fits the view to the state.
#pragma once

#include "host/app/output/RunStates.h"

#include <string>

namespace ostrana {

class Drawing;
class Palette;
struct Camera;

// start: the state the page opens at (0 to 1, paused), or negative to play from 0.
std::string WebPage(const Drawing& drawing, const Palette& palette, const Camera& camera,
                    const RunStates& states, const std::string& title, double start = -1);

} // namespace ostrana
