/*
 * Provides the arithmetic for the polymorphic vector; the plane code builds its normals with it.
 */
#include "splinta/geometry/Vec3D.h"

#include "splinta/geometry/Pnt3D.h"
#include "splinta/geometry/Vector3D.h"

#include <cmath>

CVec3D::CVec3D(const CVector3D& v) : m_x(v.m_x), m_y(v.m_y), m_z(v.m_z) {}

bool CVec3D::Normalize()
{
    const double len = std::sqrt(m_x * m_x + m_y * m_y + m_z * m_z);
    // Written as a negated comparison so that a NaN length is refused too.
    if (!(len > 1e-8)) {
        return false;
    }
    const double inv = 1.0 / len;
    m_x *= inv;
    m_y *= inv;
    m_z *= inv;
    return true;
}

// Index 0 is x and 1 is y; every other index writes z.
void CVec3D::SetComponent(int i, double value)
{
    (i == 0 ? m_x : (i == 1 ? m_y : m_z)) = value;
}

CVec3D PointDifference(const CPnt3D& a, const CPnt3D& b)
{
    return CVec3D(a.m_x - b.m_x, a.m_y - b.m_y, a.m_z - b.m_z);
}

CVec3D CrossProduct(const CVec3D& a, const CVec3D& b)
{
    return CVec3D(a.m_y * b.m_z - a.m_z * b.m_y, a.m_z * b.m_x - a.m_x * b.m_z,
                  a.m_x * b.m_y - a.m_y * b.m_x);
}
