// samples/gearbox-exploded.prt: the gearbox with explode data, made by the real module connected to
// the host core in-process, the way a user would make it: the command opens the dialog, the axes
// and parts are set up, Close stores the data in the drawing, the command opens it again, play runs
// the explosion and "Create work view" near its end makes the work view "Explosion-View-1".
//
// Main variation: the bolts, the cover (its outline, arc and text grouped under it) and the upper
// housing go up the Z axis by different shares, the input shaft, its pinion and the left bearings
// out along -X, the right bearings along +X, the wheel along +Y and the output shaft along the
// drawing's path polyline over the housing. A second variation moves every part away from the
// housing's centre. Element IDs are given by the generator, so the file comes out the same
// every time.
#pragma once

#include <string>

namespace ostrana {

class Host;

// Needs a QApplication. Leaves the exploded gearbox in the host's drawing; false with a message.
bool MakeExplodedGearbox(Host& host, std::string* error);

} // namespace ostrana
