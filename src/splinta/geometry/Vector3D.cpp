/*
 * Implements the arithmetic of the plain vector record, with the methods changing it in place and
 * the free functions returning new values. Lengths and distances all go through Dot.
 */
#include "splinta/geometry/Vector3D.h"

#include "splinta/geometry/Tolerance.h"

#include <cmath>
#include <initializer_list>

CVector3D& CVector3D::SetXYZ(double x, double y, double z)
{
    m_x = x;
    m_y = y;
    m_z = z;
    return *this;
}

CVector3D& CVector3D::Assign(const CVector3D& a)
{
    *this = a;
    return *this;
}

void CVector3D::Scale(double s)
{
    m_x *= s;
    m_y *= s;
    m_z *= s;
}

void CVector3D::DivideBy(double s)
{
    // One reciprocal serves all three components, so a result can differ from a direct division in
    // the last bit.
    Scale(1.0 / s);
}

void CVector3D::SnapToZero()
{
    for (double* c : {&m_x, &m_y, &m_z}) {
        if (FloatEqual(0.0, *c, 1e-6)) {
            *c = 0.0;
        }
    }
}

bool CVector3D::Normalize()
{
    const double len = Length(*this);
    if (!(len > 1e-5)) {
        return false;
    }
    DivideBy(len);
    return true;
}

CVector3D Difference(const CVector3D& a, const CVector3D& b)
{
    return CVector3D(a.m_x - b.m_x, a.m_y - b.m_y, a.m_z - b.m_z);
}

double Dot(const CVector3D& a, const CVector3D& b)
{
    return a.m_x * b.m_x + a.m_y * b.m_y + a.m_z * b.m_z;
}

CVector3D Scaled(const CVector3D& a, double s)
{
    return CVector3D(a.m_x * s, a.m_y * s, a.m_z * s);
}

CVector3D Divided(const CVector3D& a, double s)
{
    return Scaled(a, 1.0 / s);
}

double Length(const CVector3D& a)
{
    return std::sqrt(Dot(a, a));
}

double Distance(const CVector3D& a, const CVector3D& b)
{
    return Length(Difference(a, b));
}

bool IsSamePoint(const CVector3D& a, const CVector3D& b)
{
    // Not transitive: points at 0, 0.8e-5 and 1.6e-5 on a line match their neighbours, but the
    // outer two differ.
    return Distance(a, b) < 1e-5;
}
