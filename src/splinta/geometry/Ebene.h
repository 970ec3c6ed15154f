#pragma once
// CEbene: a plane given by two directions u, v, their normal n = u x v (as last set) and an origin p.
// A new plane is the xy plane through the origin.

#include "splinta/geometry/Pnt3D.h"
#include "splinta/geometry/Vec3D.h"

struct CVector3D;

class CEbene {
public:
    CVec3D m_u{1.0, 0.0, 0.0};
    CVec3D m_v{0.0, 1.0, 0.0};
    CVec3D m_n{0.0, 0.0, 1.0};
    CPnt3D m_p{0.0, 0.0, 0.0};

    CEbene() = default;
    virtual ~CEbene() = default;
    CEbene(const CEbene&) = default;
    CEbene& operator=(const CEbene&) = default;

    // Stores the three, then n = u x v, not normalised.
    void SetPlane(const CPnt3D& p, const CVec3D& u, const CVec3D& v);
    // n . (q - p): the true signed distance when n has unit length.
    double SignedDistance(const CPnt3D& q) const;
    double SignedDistance(const CVector3D& q) const;
    // The plane through the origin whose normal is d normalised (d nonzero).
    void PlaneFromNormal(const CVec3D& d);
};
