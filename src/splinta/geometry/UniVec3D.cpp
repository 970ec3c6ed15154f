/*
 * Constructs a perpendicular by choosing components whose dot product with d cancels.
 */
#include "splinta/geometry/UniVec3D.h"

#include <cmath>

void CUniVec3D::MakePerpendicular(const CVec3D& d)
{
    int k = 0;
    for (int i = 1; i < 3; ++i) {
        if (std::fabs(d.Component(i)) > std::fabs(d.Component(k))) {
            k = i;
        }
    }
    const int j = (k + 1) % 3;
    const int m = 3 - j - k;
    SetComponent(m, 0.0);
    SetComponent(j, 1.0);
    // Dividing by the largest component avoids a zero divisor.
    SetComponent(k, -d.Component(j) / d.Component(k));
    Normalize();
}
