// Maps world points to the pixels of a view of the given size and back, for the host's camera:
// parallel (camera.height is the visible height) or perspective (that height is seen at the target's
// distance). Screen y grows downwards; depth is the distance along the viewing direction.
#pragma once

#include "host/core/Geometry.h"
#include "host/core/Views.h"

namespace ostrana {

class ViewProjection {
public:
    ViewProjection(const Camera& camera, int width, int height);
    // The same view seen through a window whose top left corner is the pixel (x, y) of this one: a
    // tile of a larger picture.
    ViewProjection Tile(int x, int y) const
    {
        ViewProjection t = *this;
        t.m_cx -= x;
        t.m_cy -= y;
        return t;
    }

    // False when the point lies in front of the near plane of a perspective view.
    bool Project(const Vec3& p, double& sx, double& sy, double& depth) const;
    // The world point seen at the pixel at the given depth.
    Vec3 Unproject(double sx, double sy, double depth) const;
    // Depth of the plane through the camera's target that faces the viewer.
    double TargetDepth() const { return m_distance; }
    // World length of one pixel at the target's depth.
    double PixelSize() const { return 1.0 / m_scale; }
    // Pixels per world length at the target's depth, and the pixel the viewing direction passes
    // through (a GPU's projection is built from these).
    double Scale() const { return m_scale; }
    double CentreX() const { return m_cx; }
    double CentreY() const { return m_cy; }

    const Vec3& Eye() const { return m_eye; }
    const Vec3& Forward() const { return m_forward; }
    const Vec3& Right() const { return m_right; }
    const Vec3& Up() const { return m_up; }
    bool Perspective() const { return m_perspective; }
    double NearPlane() const { return m_near; }

private:
    Vec3 m_eye, m_forward, m_right, m_up;
    double m_distance = 1, m_scale = 1, m_near = 1;
    double m_cx = 0, m_cy = 0;
    bool m_perspective = false;
};

// Camera moves of the mouse; angles in radians, distances in pixels of a view of that height.
void OrbitCamera(Camera& camera, double yaw, double pitch);
void PanCamera(Camera& camera, double dx, double dy, int viewHeight);
// Zooms by factor (< 1 comes closer) keeping the world point under the pixel where it is.
void ZoomCamera(Camera& camera, double factor, double sx, double sy, int viewWidth, int viewHeight);

} // namespace ostrana
