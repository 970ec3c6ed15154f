/*
 * Measures distance and direction between 2D points.
 */
#include "splinta/geometry/Geometry2D.h"

#include <cmath>
#include <numbers>

double Distance2D(const double* a, const double* b)
{
    const double dx = a[0] - b[0];
    const double dy = a[1] - b[1];
    return std::sqrt(dx * dx + dy * dy);
}

double Angle2D(const double* a, const double* b)
{
    const double angle = std::atan2(b[1] - a[1], b[0] - a[0]);
    // A step of (-1, -1e-6) would give about -pi; it counts as +pi, like (-1, 0).
    if (angle < -std::numbers::pi + 1e-5) {
        return std::numbers::pi;
    }
    return angle;
}
