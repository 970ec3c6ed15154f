// Line art of bodies seen from a camera, with hidden lines removed, worked out from the meshes:
// the feature edges (creases sharper than CreaseDegrees, open borders) and the silhouettes (edges
// between a face turned to the viewer and one turned away), each split where a depth raster of
// every body's triangles shows something in front of it. Everything comes out on the view plane,
// in world units (x to the right, y up, the camera's target at the origin), so a sheet can scale
// it to paper. For each body it also gives a point of it that is seen (for a balloon's leader).
#pragma once

#include "host/core/Mesh.h"
#include "host/core/Views.h"

#include <array>
#include <optional>
#include <vector>

namespace ostrana {

struct LineArtBody {
    MeshPtr mesh;
    Mat4 placement; // body -> world, where the state shows it
};

struct LineArt {
    using Segment = std::array<Vec2, 2>;
    std::vector<Segment> visible, hidden;
    std::vector<std::optional<Vec2>> anchors; // per body: a seen point well inside it; none when hidden
    std::vector<size_t> seenPixels;           // per body: how much of it the raster saw
    Vec2 min{0, 0}, max{0, 0};                // the bodies' extent on the view plane
};

struct LineArtTimes {
    double raster = 0, edges = 0, visibility = 0, anchors = 0; // seconds
};

class ViewPlane {
public:
    explicit ViewPlane(const Camera& camera);
    // The point on the view plane and its depth along the viewing direction.
    Vec2 Project(const Vec3& p, double* depth = nullptr) const;
    // The direction from the viewer towards the point (the same everywhere for a parallel view).
    Vec3 ViewDirection(const Vec3& p) const;

private:
    Vec3 m_eye, m_target, m_forward, m_right, m_up;
    double m_distance = 1;
    bool m_perspective = false;
};

constexpr double CreaseDegrees = 30;

// resolution: pixels of the depth raster along the longer side of the bodies' extent.
LineArt DrawLineArt(const std::vector<LineArtBody>& bodies, const Camera& camera, int resolution = 2400,
                    LineArtTimes* times = nullptr);

} // namespace ostrana
