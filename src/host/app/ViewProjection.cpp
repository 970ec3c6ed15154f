/*
 * Builds an orthonormal frame and a pixel scale from a camera, projects points with them, and
 * moves the camera for orbit, pan and zoom. Project and Unproject undo each other when given the
 * same depth. The camera moves derive what they need afresh from the camera they change, so a
 * ViewProjection built earlier does not follow.
 */
#include "host/app/ViewProjection.h"

#include <algorithm>
#include <cmath>

namespace ostrana {

namespace {

// A usable frame even for a degenerate camera (eye on the target, up along the view).
void Basis(const Camera& c, Vec3& forward, Vec3& right, Vec3& up, double& distance)
{
    Vec3 f = c.target - c.eye;
    distance = f.Length();
    // The substitute distance of 1 also keeps Unproject from dividing by zero.
    if (distance < 1e-9) {
        f = {0, 1, 0};
        distance = 1;
    }
    forward = f.Normalised();
    Vec3 r = forward.Cross(c.up);
    // With up along the view the cross product vanishes; the axis chosen instead is one that
    // forward is not close to.
    if (r.Length() < 1e-9)
        r = forward.Cross(std::fabs(forward.z) < 0.9 ? Vec3{0, 0, 1} : Vec3{0, 1, 0});
    right = r.Normalised();
    up = right.Cross(forward);
}

Vec3 Rotate(const Vec3& v, const Vec3& axis, double angle)
{
    // Rodrigues' formula, axis of unit length.
    double c = std::cos(angle), s = std::sin(angle);
    return v * c + axis.Cross(v) * s + axis * (axis.Dot(v) * (1 - c));
}

} // namespace

ViewProjection::ViewProjection(const Camera& camera, int width, int height)
    : m_eye(camera.eye), m_near(camera.nearPlane), m_cx(width / 2.0), m_cy(height / 2.0),
      m_perspective(camera.projection == 1)
{
    Basis(camera, m_forward, m_right, m_up, m_distance);
    double visible = camera.height > 1e-9 ? camera.height : 1;
    // Pixels per world unit: 600 pixels showing a height of 30 give 20.
    m_scale = std::max(height, 1) / visible;
}

bool ViewProjection::Project(const Vec3& p, double& sx, double& sy, double& depth) const
{
    Vec3 d = p - m_eye;
    depth = d.Dot(m_forward);
    double x = d.Dot(m_right), y = d.Dot(m_up);
    if (m_perspective) {
        // On this path depth is already set, but sx and sy are left untouched.
        if (depth < m_near)
            return false;
        // At the target's depth the factor is 1; at twice that depth an offset of 10 shrinks to 5.
        x *= m_distance / depth;
        y *= m_distance / depth;
    }
    sx = m_cx + x * m_scale;
    sy = m_cy - y * m_scale;
    return true;
}

Vec3 ViewProjection::Unproject(double sx, double sy, double depth) const
{
    double x = (sx - m_cx) / m_scale, y = (m_cy - sy) / m_scale;
    if (m_perspective) {
        x *= depth / m_distance;
        y *= depth / m_distance;
    }
    return m_eye + m_forward * depth + m_right * x + m_up * y;
}

void OrbitCamera(Camera& camera, double yaw, double pitch)
{
    Vec3 forward, right, up;
    double distance;
    Basis(camera, forward, right, up, distance);
    Vec3 worldUp = camera.up.Length() > 1e-9 ? camera.up.Normalised() : Vec3{0, 0, 1};
    Vec3 offset = camera.eye - camera.target;
    offset = Rotate(offset, worldUp, -yaw);
    // The pitch axis turns along with the yaw, so it stays perpendicular to the new offset.
    right = Rotate(right, worldUp, -yaw);
    // Stop short of the poles, where the view would flip over; from a pole (a top or bottom
    // view) a turn away from it is always taken.
    Vec3 turned = Rotate(offset, right, pitch);
    double cosToUp = turned.Normalised().Dot(worldUp), cosBefore = offset.Normalised().Dot(worldUp);
    // 0.995 is the cosine of about 5.7 degrees. From 0.999 a pitch to 0.997 is taken, one to
    // 0.9995 is not; the yaw stays in either case.
    if (std::fabs(cosToUp) < 0.995 || std::fabs(cosToUp) < std::fabs(cosBefore))
        offset = turned;
    camera.eye = camera.target + offset;
}

void PanCamera(Camera& camera, double dx, double dy, int viewHeight)
{
    Vec3 forward, right, up;
    double distance;
    Basis(camera, forward, right, up, distance);
    double pixel = camera.height / std::max(viewHeight, 1);
    // The camera moves against the drag, so the drawing follows the cursor.
    Vec3 move = right * (-dx * pixel) + up * (dy * pixel);
    camera.eye = camera.eye + move;
    camera.target = camera.target + move;
}

void ZoomCamera(Camera& camera, double factor, double sx, double sy, int viewWidth, int viewHeight)
{
    ViewProjection before(camera, viewWidth, viewHeight);
    Vec3 anchor = before.Unproject(sx, sy, before.TargetDepth());
    camera.height = std::clamp(camera.height * factor, 1e-6, 1e10); // what a fit may give
    // With factor 0.5, an anchor 10 from the target ends up 5 away at twice the scale, thus at the
    // same pixel.
    Vec3 shift = (anchor - camera.target) * (1 - factor);
    camera.eye = camera.eye + shift;
    camera.target = camera.target + shift;
}

} // namespace ostrana
