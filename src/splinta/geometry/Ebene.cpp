/*
 * Builds planes and measures distances to them; distances scale with the length of n, which
 * SetPlane leaves as the cross product gives it.
 */
#include "splinta/geometry/Ebene.h"

#include "splinta/geometry/UniVec3D.h"
#include "splinta/geometry/Vector3D.h"

void CEbene::SetPlane(const CPnt3D& p, const CVec3D& u, const CVec3D& v)
{
    m_u = u;
    m_v = v;
    m_p = p;
    m_n = CrossProduct(u, v);
}

double CEbene::SignedDistance(const CPnt3D& q) const
{
    const CVec3D d = PointDifference(q, m_p);
    return m_n.m_x * d.m_x + m_n.m_y * d.m_y + m_n.m_z * d.m_z;
}

double CEbene::SignedDistance(const CVector3D& q) const
{
    return SignedDistance(CPnt3D(q));
}

void CEbene::PlaneFromNormal(const CVec3D& d)
{
    CUniVec3D w(d);
    w.Normalize();
    CUniVec3D u;
    u.MakePerpendicular(w);
    CVec3D v = CrossProduct(w, u);
    v.Normalize();
    // For d = (0, 0, 5), u = (1, 0, 0) and v = (0, 1, 0), so u x v gives back (0, 0, 1).
    SetPlane(CPnt3D(0.0, 0.0, 0.0), u, v);
}
