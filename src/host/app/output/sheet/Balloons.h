// Where the item balloons of a sheet go: on a ring around the picture, each near the direction of
// its part from the picture's middle, no two closer than their size allows, and their leaders
// (anchor to balloon) crossing none of the others. Plain geometry in sheet millimetres, y down.
#pragma once

#include "host/core/Geometry.h"

#include <vector>

namespace ostrana {

struct SheetRect {
    double left = 0, top = 0, right = 0, bottom = 0;
    double Width() const { return right - left; }
    double Height() const { return bottom - top; }
};

// Centres of the balloons of the given anchors (same order). The ring is `around` grown by
// `clearance`, and further when it is too short for them all at `spacing` (centre to centre).
std::vector<Vec2> PlaceBalloons(const std::vector<Vec2>& anchors, const SheetRect& around, double clearance,
                                double spacing);

// Whether the segments ab and cd cross (touching ends do not count).
bool SegmentsCross(const Vec2& a, const Vec2& b, const Vec2& c, const Vec2& d);

} // namespace ostrana
