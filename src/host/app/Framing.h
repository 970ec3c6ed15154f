// Framing what is drawn: the points that bound it, and a camera that shows them all with a margin.
// The view's Fit All, pictures of work views and films (over every state of a run) frame this way.
#pragma once

#include "host/core/Geometry.h"
#include "host/core/Views.h"

#include <vector>

namespace ostrana {

class Host;
struct DrawnState;

// What bounds the drawn entities: bodies' vertices (or, with boxes, the eight corners of each
// body's own extent, fewer and never inside), the outlines of flat ones. Only finite points that
// the camera's arithmetic can take.
std::vector<Vec3> DrawnPoints(const Host& host, const WorkView* workView, const DrawnState* state = nullptr,
                              bool boxes = false);

// Keeps the camera's direction and up, centres the points and sets the height (and the distance)
// so that they fill a picture of that aspect (width / height) leaving margin, a share of the
// picture, free on every side. False, and the camera unchanged, without points.
bool FitCamera(Camera& camera, const std::vector<Vec3>& points, double aspect, double margin = 1.0 / 12);

} // namespace ostrana
