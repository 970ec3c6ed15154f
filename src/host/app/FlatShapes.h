// The flat entities of a drawing (lines, arcs, circles, polylines, text, dimensions and the rest)
// as what any renderer can draw: segments in world coordinates and labels at world points.
#pragma once

#include "host/app/ViewProjection.h"
#include "host/core/Entity.h"

#include <cstdint>
#include <string>

namespace ostrana {

class ShapeSink {
public:
    virtual ~ShapeSink() = default;
    virtual void Segment(const Vec3& a, const Vec3& b, uint32_t rgb, int width) = 0;
    // Text at the screen position of a world point, moved by (dx, dy) pixels; a pickable label is
    // picked at that point.
    virtual void Label(const Vec3& at, double dx, double dy, const std::string& text, uint32_t rgb,
                       bool pickable) = 0;
};

// Sends the shapes of a flat entity placed by m; viewSpan (width + height of the view in pixels)
// bounds how far construction lines reach. False when there is nothing to draw (a body, an embedded
// file, an entity without its points).
bool DrawFlatEntity(const Entity& e, const Mat4& m, const ViewProjection& projection, int viewSpan,
                    uint32_t rgb, bool marked, ShapeSink& sink);

} // namespace ostrana
