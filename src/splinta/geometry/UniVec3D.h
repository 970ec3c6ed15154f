#pragma once
// CUniVec3D: a CVec3D meant to hold a unit vector; its users normalise it.

#include "splinta/geometry/Vec3D.h"

class CUniVec3D : public CVec3D {
public:
    using CVec3D::CVec3D;
    CUniVec3D() = default;
    explicit CUniVec3D(const CVec3D& v) : CVec3D(v) {}

    // Becomes a unit vector perpendicular to d (d nonzero). The largest component of d (the earlier
    // one on a tie) decides which axis plane the result lies in, so the answer is reproducible.
    void MakePerpendicular(const CVec3D& d);
};
